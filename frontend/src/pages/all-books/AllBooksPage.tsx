// The all-books page: this month's figures of every real book side by side, with totals per currency.
import { useQuery } from "@tanstack/react-query";
import { useTranslation } from "react-i18next";
import { LoadingState } from "../../app/databaseWait";
import { api } from "../../bridge/api";
import { ledgerApiB, ledgerKeysB, type AllBooksSummary, type BookOverview } from "../../bridge/api_ledger_b";
import type { CommandErrorReply } from "../../bridge/errors";
import { useWorkspaceMutation } from "../../app/hooks";
import { Button } from "../../components/Button";
import { Card, CardContent } from "../../components/Card";
import { Notice } from "../../components/Notice";
import { keptOverNewDay, useToday } from "../../format/today";
import { MoneyText } from "../../format/MoneyText";
import { errorText } from "../../i18n/errorText";

const AMOUNT_CELL = "px-4 py-3 text-right";

/** The three figures of a book or of a currency's total, each in that row's own currency. */
function FigureCells({ row }: { row: BookOverview }) {
  return (
    <>
      {([row.cashTotal, row.monthIncome, row.monthExpense] as const).map((minor, index) => (
        <td key={index} className={AMOUNT_CELL}>
          <MoneyText value={{ minor, currency: row.currency }} />
        </td>
      ))}
    </>
  );
}

export function AllBooksPage() {
  const { t } = useTranslation();
  const today = useToday();
  const summary = useQuery<AllBooksSummary, CommandErrorReply>({
    queryKey: ledgerKeysB.allBooks(today),
    queryFn: () => ledgerApiB.getAllBooks(today),
    placeholderData: keptOverNewDay(ledgerKeysB.allBooks(today), today),
  });
  const activate = useWorkspaceMutation((bookId: number) => api.setActiveBook(bookId));

  if (summary.error) {
    return (
      <Notice
        tone="danger"
        title={t("common.loadFailed")}
        action={
          <Button className="min-h-11" onClick={() => void summary.refetch()}>
            {t("common.retry")}
          </Button>
        }
      >
        {errorText(t, summary.error)}
      </Notice>
    );
  }
  if (!summary.data) return summary.isLoading ? <LoadingState /> : null;
  const { books, totals } = summary.data;

  return (
    <div className="flex flex-col gap-6">
      <p className="text-muted-foreground">{t("allBooks.intro")}</p>
      {activate.error && (
        <Notice tone="danger" title={t("common.actionFailed")}>
          {errorText(t, activate.error)}
        </Notice>
      )}
      <Card className="py-0">
        <CardContent className="overflow-x-auto px-0">
          <table className="w-full min-w-[40rem] border-collapse">
            <thead>
              <tr className="border-b border-border text-left text-sm text-muted-foreground">
                <th scope="col" className="px-4 py-3 font-medium">
                  {t("allBooks.book")}
                </th>
                <th scope="col" className={`${AMOUNT_CELL} font-medium`}>
                  {t("allBooks.cash")}
                </th>
                <th scope="col" className={`${AMOUNT_CELL} font-medium`}>
                  {t("allBooks.income")}
                </th>
                <th scope="col" className={`${AMOUNT_CELL} font-medium`}>
                  {t("allBooks.expense")}
                </th>
                <th scope="col" className="px-4 py-3">
                  <span className="sr-only">{t("allBooks.open")}</span>
                </th>
              </tr>
            </thead>
            <tbody>
              {books.map((row) => (
                <tr key={row.id} className="border-b border-border">
                  <th scope="row" className="px-4 py-3 text-left font-medium">
                    {row.name}
                  </th>
                  <FigureCells row={row} />
                  <td className="px-4 py-2 text-right">
                    <Button variant="outline" className="min-h-11" disabled={activate.isPending} onClick={() => activate.mutate(row.id)}>
                      {t("allBooks.open")}
                    </Button>
                  </td>
                </tr>
              ))}
            </tbody>
            {totals.length > 0 && (
              <tfoot>
                {totals.map((row) => (
                  <tr key={row.currency} className="font-semibold">
                    <th scope="row" className="px-4 py-3 text-left">
                      {t("allBooks.total", { currency: row.currency })}
                    </th>
                    <FigureCells row={row} />
                    <td />
                  </tr>
                ))}
              </tfoot>
            )}
          </table>
        </CardContent>
      </Card>
    </div>
  );
}
