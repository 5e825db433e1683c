// The progress of a running import or undo, polled from the back end while the panel is on screen.
import { useQuery, useQueryClient } from "@tanstack/react-query";
import { useEffect, useRef } from "react";
import { useTranslation } from "react-i18next";
import { importApi, importKeys, type ProgressKind } from "../../bridge/api_import";
import { cn } from "../../components/cn";
import { formatCount } from "../../format/numbers";
import { progressHeadlineKey, readProgress } from "./importLogic";

export const PROGRESS_POLL_MS = 400;

export function ProgressPanel({ kind }: { kind: ProgressKind }) {
  const { t } = useTranslation();
  const client = useQueryClient();
  const box = useRef<HTMLDivElement>(null);
  const progress = useQuery({
    queryKey: importKeys.progress(kind),
    queryFn: importApi.getProgress,
    refetchInterval: PROGRESS_POLL_MS,
    // A reply left from the last operation would show its stage before this one has begun.
    gcTime: 0,
  });

  useEffect(() => {
    box.current?.scrollIntoView?.({ block: "nearest" });
    return () => client.removeQueries({ queryKey: importKeys.progress(kind) });
  }, [client, kind]);

  const reading = readProgress(progress.data, kind);
  const headline = t(progressHeadlineKey(reading.stage, kind));
  return (
    <div ref={box} role="status" className="flex flex-col gap-2 rounded-lg border border-border bg-muted/40 p-4">
      <div className="flex flex-wrap items-baseline justify-between gap-2">
        <p className="font-medium">{headline}</p>
        {reading.percent !== null && (
          <p className="tabular text-sm text-muted-foreground">
            {t("import.progressCount", {
              done: formatCount(reading.done),
              total: formatCount(reading.total),
              percent: reading.percent,
            })}
          </p>
        )}
      </div>
      <div
        role="progressbar"
        aria-label={headline}
        aria-valuemin={0}
        aria-valuemax={100}
        aria-valuenow={reading.percent ?? undefined}
        className="h-2 overflow-hidden rounded-full bg-muted"
      >
        <div
          className={cn("h-full rounded-full bg-primary transition-[width]", reading.percent === null && "w-1/3 animate-pulse")}
          style={reading.percent === null ? undefined : { width: `${reading.percent}%` }}
        />
      </div>
      <p className="text-sm text-muted-foreground">{t("import.progressHint")}</p>
    </div>
  );
}
