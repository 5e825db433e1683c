// Information, warning and danger notices; a danger notice is an alert so that an error is read out at once.
import { CircleAlert, Info, TriangleAlert } from "lucide-react";
import type { ReactNode } from "react";
import { cn } from "./cn";

export type NoticeTone = "info" | "warning" | "danger";

const tones: Record<NoticeTone, { box: string; icon: typeof Info }> = {
  info: { box: "border-info/40 bg-info-surface text-foreground [&>svg]:text-info", icon: Info },
  warning: { box: "border-warning/40 bg-warning-surface text-foreground [&>svg]:text-warning", icon: TriangleAlert },
  danger: { box: "border-destructive/50 bg-destructive/5 text-foreground [&>svg]:text-destructive", icon: CircleAlert },
};

export interface NoticeProps {
  tone: NoticeTone;
  title: ReactNode;
  children?: ReactNode;
  action?: ReactNode;
  className?: string;
  /** Brought into view when it appears, as an alert is (revealMessages): for a warning that answers a press. */
  reveal?: boolean;
}

export function Notice({ tone, title, children, action, className, reveal }: NoticeProps) {
  const { box, icon: Icon } = tones[tone];
  return (
    <div
      role={tone === "danger" ? "alert" : "status"}
      data-tone={tone}
      data-reveal={reveal || undefined}
      className={cn("flex gap-3 rounded-lg border p-4", box, className)}
    >
      <Icon aria-hidden="true" className="mt-0.5 size-5 shrink-0" />
      <div className="flex min-w-0 flex-1 flex-col gap-1">
        <p className="font-semibold">{title}</p>
        {children !== undefined && children !== null && <div className="text-foreground/90">{children}</div>}
        {action && <div className="mt-2 flex flex-wrap gap-2">{action}</div>}
      </div>
    </div>
  );
}
