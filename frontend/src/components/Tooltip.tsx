// Small labels in inverted colours beside a control, opened after the provider's delay.
import * as TooltipPrimitive from "@radix-ui/react-tooltip";
import type { ComponentProps, ReactNode } from "react";
import { cn } from "./cn";

export const TooltipProvider = TooltipPrimitive.Provider;

export function Tooltip({
  content,
  side = "right",
  children,
  className,
  disabled = false,
}: {
  content: ReactNode;
  side?: ComponentProps<typeof TooltipPrimitive.Content>["side"];
  children: ReactNode;
  className?: string;
  /** Never opens; the trigger keeps its place in the tree, so a control that has the focus keeps it. */
  disabled?: boolean;
}) {
  return (
    <TooltipPrimitive.Root data-slot="tooltip" open={disabled ? false : undefined}>
      <TooltipPrimitive.Trigger data-slot="tooltip-trigger" asChild>
        {children}
      </TooltipPrimitive.Trigger>
      <TooltipPrimitive.Portal>
        <TooltipPrimitive.Content
          data-slot="tooltip-content"
          side={side}
          sideOffset={6}
          className={cn("z-50 rounded-md bg-foreground px-3 py-1.5 text-sm text-background", className)}
        >
          {content}
          <TooltipPrimitive.Arrow className="fill-foreground" />
        </TooltipPrimitive.Content>
      </TooltipPrimitive.Portal>
    </TooltipPrimitive.Root>
  );
}
