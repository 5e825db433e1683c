// The loans page: running and closed loans with their progress, the loan form and each loan's plan sheet.
import { useQuery } from "@tanstack/react-query";
import { Landmark, Plus } from "lucide-react";
import { useState } from "react";
import { useTranslation } from "react-i18next";
import { LoadingState } from "../../app/databaseWait";
import { creditApi, creditKeys, type LoanSummary } from "../../bridge/api_credit";
import type { CommandErrorReply } from "../../bridge/errors";
import { useActiveBook } from "../../app/hooks";
import { Badge } from "../../components/Badge";
import { Button } from "../../components/Button";
import { EmptyState } from "../../components/EmptyState";
import { keptOverNewDay, useToday } from "../../format/today";
import { MoneyText } from "../../format/MoneyText";
import { RetryNotice } from "../transactions/parts";
import { LoanFormPanel } from "./LoanForm";
import { LoanPlanPanel } from "./LoanPlan";
import { loanProgressText, useLoanCancels } from "./loanParts";
import { FoldedList, ListCard } from "../shared/listCard";
import { formatCount } from "../../format/numbers";

export function LoansPage() {
  const { t } = useTranslation();
  const book = useActiveBook();
  const today = useToday();
  const [formOpen, setFormOpen] = useState(false);
  const [plan, setPlan] = useState<{ open: boolean; loanId: number | null }>({ open: false, loanId: null });
  const [closedShown, setClosedShown] = useState(false);
  const closePlan = () => setPlan((state) => ({ ...state, open: false }));
  const cancels = useLoanCancels(closePlan);

  const loans = useQuery<LoanSummary[], CommandErrorReply>({
    queryKey: creditKeys.loans(book.id, today),
    queryFn: () => creditApi.listLoans(book.id, today),
    placeholderData: keptOverNewDay(creditKeys.loans(book.id, today), today),
  });
  const running = (loans.data ?? []).filter((loan) => !loan.closed);
  const closed = (loans.data ?? []).filter((loan) => loan.closed);
  const openPlan = (loanId: number) => setPlan({ open: true, loanId });

  return (
    <div className="flex flex-col gap-6">
      <div>
        <Button size="lg" className="min-h-11" onClick={() => setFormOpen(true)}>
          <Plus aria-hidden="true" />
          {t("loans.add")}
        </Button>
      </div>

      {loans.error && <RetryNotice error={loans.error} onRetry={() => void loans.refetch()} />}
      {loans.isLoading && <LoadingState />}

      {loans.data &&
        (loans.data.length === 0 ? (
          <EmptyState icon={Landmark} title={t("loans.emptyTitle")} description={t("loans.emptyBody")} />
        ) : (
          <>
            {running.length > 0 && (
              <LoanList id="loans-open" title={t("loans.listOpen")} loans={running} currency={book.currency} onOpen={openPlan} />
            )}
            {closed.length > 0 && (
              <FoldedList
                toggleLabel={t("loans.closedToggle", { n: formatCount(closed.length) })}
                open={closedShown}
                onToggle={() => setClosedShown((value) => !value)}
              >
                <LoanList id="loans-closed" title={t("loans.listClosed")} loans={closed} currency={book.currency} onOpen={openPlan} />
              </FoldedList>
            )}
          </>
        ))}

      <LoanFormPanel open={formOpen} onOpenChange={setFormOpen} today={today} />
      <LoanPlanPanel
        open={plan.open}
        onOpenChange={(open) => setPlan((state) => ({ ...state, open }))}
        loanId={plan.loanId}
        today={today}
        cancels={cancels}
      />
    </div>
  );
}

function LoanList({
  id,
  title,
  loans,
  currency,
  onOpen,
}: {
  id: string;
  title: string;
  loans: readonly LoanSummary[];
  currency: string;
  onOpen: (loanId: number) => void;
}) {
  return (
    <ListCard id={id} title={title}>
      {loans.map((loan) => (
        <LoanRow key={loan.id} loan={loan} currency={currency} onOpen={() => onOpen(loan.id)} />
      ))}
    </ListCard>
  );
}

function LoanRow({ loan, currency, onOpen }: { loan: LoanSummary; currency: string; onOpen: () => void }) {
  const { t } = useTranslation();
  return (
    <li className="flex flex-wrap items-center gap-4 py-3">
      <div className="flex min-w-0 flex-1 flex-col gap-1">
        <span className="flex flex-wrap items-center gap-2">
          <span className="text-lg font-medium">{loan.name}</span>
          {loan.closed && <Badge variant="secondary">{t("loans.closed")}</Badge>}
          {loan.overdue && <Badge variant="destructive">{t("loans.overdue")}</Badge>}
        </span>
        <span className="text-sm text-muted-foreground">{loanProgressText(t, loan, currency)}</span>
      </div>
      {!loan.closed && (
        <div className="flex flex-col items-end">
          <span className="text-xs text-muted-foreground">{t("loans.remaining")}</span>
          <MoneyText value={{ minor: loan.remaining, currency }} className="text-lg" />
        </div>
      )}
      <Button variant="outline" className="min-h-11" aria-label={t("loans.openNamed", { name: loan.name })} onClick={onOpen}>
        {t("loans.open")}
      </Button>
    </li>
  );
}
