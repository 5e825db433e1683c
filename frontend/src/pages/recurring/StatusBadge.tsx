// The badge of a recurring item's state: stopped, ended or finished, blocked, overdue, or due today.
import { useTranslation } from "react-i18next";
import type { RecurringView } from "../../bridge/api_planning";
import { Badge, type BadgeVariant } from "../../components/Badge";

/** The first rule that applies wins: what the user decided, then what went wrong, then what is due. */
export function statusBadgeOf(item: Pick<RecurringView, "status" | "blocked" | "overdue" | "dueCount">): { key: string; variant: BadgeVariant } | null {
  if (item.status === "PAUSED" || item.status === "ENDED" || item.status === "FINISHED") {
    return { key: `recurring.status${item.status}`, variant: "secondary" };
  }
  if (item.blocked !== null) return { key: "recurring.blockedShort", variant: "destructive" };
  if (item.overdue) return { key: "loans.overdue", variant: "destructive" };
  if (item.dueCount > 0) return { key: "recurring.dueNow", variant: "outline" };
  return null;
}

export function StatusBadge({ item }: { item: RecurringView }) {
  const { t } = useTranslation();
  const badge = statusBadgeOf(item);
  if (!badge) return null;
  return <Badge variant={badge.variant}>{t(badge.key)}</Badge>;
}
