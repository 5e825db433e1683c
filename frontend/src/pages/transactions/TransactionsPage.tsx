// The income list and the expense list: search, period and filters, count and total, paging and row actions.
import { keepPreviousData, useInfiniteQuery, useQuery, type InfiniteData } from "@tanstack/react-query";
import { NotebookPen, Plus, Search, SlidersHorizontal } from "lucide-react";
import { useState } from "react";
import { useTranslation } from "react-i18next";
import { Link } from "react-router";
import {
  ledgerApi,
  ledgerKeys,
  type AccountView,
  type CategoryView,
  type TransactionFilter,
  type TransactionPage,
  type TransactionRow,
} from "../../bridge/api_ledger_a";
import { LoadingState } from "../../app/databaseWait";
import type { CommandErrorReply } from "../../bridge/errors";
import { useActiveBook } from "../../app/hooks";
import { Badge } from "../../components/Badge";
import { Button } from "../../components/Button";
import { categoryOptions } from "../../components/categoryLabel";
import { cn } from "../../components/cn";
import { EmptyState } from "../../components/EmptyState";
import { Field } from "../../components/Field";
import { useFocusStaysInList } from "../../components/listFocus";
import { Notice } from "../../components/Notice";
import { SelectBox } from "../../components/SelectBox";
import { TextInput } from "../../components/TextInput";
import { useCancelWithUndo } from "../../components/useCancelWithUndo";
import { formatDate, monthRange, todayLocal } from "../../format/dates";
import { MoneyText } from "../../format/MoneyText";
import { formatCount } from "../../format/numbers";
import { useDebounced } from "../../format/useDebounced";
import { errorText } from "../../i18n/errorText";
import { TransferPanel } from "../transfers/TransferPanel";
import { rowActionKind, TransactionRowAction } from "./TransactionRowAction";
import { BoundedDateInput, RetryNotice } from "./parts";
import { TransactionPanel } from "./TransactionPanel";

export const PAGE_SIZE = 100;

export type Period = "all" | "thisMonth" | "lastMonth" | "custom";

export function isFilterActive(filter: TransactionFilter): boolean {
  return Object.values(filter).some((value) => value !== null);
}

/** The offset of the next page, or nothing when the last reply was short or every match is loaded. */
export function nextOffset(lastPage: TransactionPage, pages: readonly TransactionPage[]): number | undefined {
  const loaded = pages.reduce((sum, page) => sum + page.rows.length, 0);
  if (lastPage.rows.length < PAGE_SIZE || loaded >= lastPage.count) return undefined;
  return loaded;
}

export function TransactionsPage({ income }: { income: boolean }) {
  const { t } = useTranslation();
  const book = useActiveBook();
  const [search, setSearch] = useState("");
  const [period, setPeriod] = useState<Period>("all");
  const [from, setFrom] = useState<string | null>(null);
  const [to, setTo] = useState<string | null>(null);
  const [categoryId, setCategoryId] = useState<number | null>(null);
  const [accountId, setAccountId] = useState<number | null>(null);
  const [filtersOpen, setFiltersOpen] = useState(false);
  const [filtersSeen, setFiltersSeen] = useState(false);
  const [newOpen, setNewOpen] = useState(false);
  const [editing, setEditing] = useState<TransactionRow | null>(null);

  const settledSearch = useDebounced(search, 250).trim();
  const filter: TransactionFilter = { from, to, categoryId, accountId, text: settledSearch === "" ? null : settledSearch };
  const active = isFilterActive(filter);

  const list = useInfiniteQuery<TransactionPage, CommandErrorReply, InfiniteData<TransactionPage, number>, readonly unknown[], number>({
    queryKey: ledgerKeys.transactions(book.id, income, filter),
    queryFn: ({ pageParam }) => ledgerApi.listTransactions(book.id, income, filter, pageParam),
    initialPageParam: 0,
    getNextPageParam: (lastPage, pages) => nextOffset(lastPage, pages),
    // The rows of the previous filter stay, dimmed, until the new reply arrives.
    placeholderData: keepPreviousData,
  });
  const categories = useQuery<CategoryView[], CommandErrorReply>({
    queryKey: ledgerKeys.categories(book.id, income, true),
    queryFn: () => ledgerApi.listCategories(book.id, income, true),
    enabled: filtersSeen,
  });
  const accounts = useQuery<AccountView[], CommandErrorReply>({
    queryKey: ledgerKeys.accounts(book.id, true),
    queryFn: () => ledgerApi.listAccounts(book.id, true),
    enabled: filtersSeen,
  });
  const cancelRefund = useCancelWithUndo({ cancelled: t("transactionsPage.refundCancelled"), restored: t("transactionsPage.restored") });
  const listFocus = useFocusStaysInList();

  const pages = list.data?.pages ?? [];
  const rows = pages.flatMap((page) => page.rows);
  const summary = pages.length > 0 ? pages[pages.length - 1] : null;
  const count = summary?.count ?? 0;

  const choosePeriod = (next: Exclude<Period, "custom">) => {
    setPeriod(next);
    if (next === "all") {
      setFrom(null);
      setTo(null);
      return;
    }
    const range = monthRange(todayLocal(), next === "thisMonth" ? 0 : -1);
    setFrom(range.from);
    setTo(range.to);
  };
  const clearFilter = () => {
    setSearch("");
    setCategoryId(null);
    setAccountId(null);
    choosePeriod("all");
  };
  // A date typed by hand is a period of its own: no period button stays pressed.
  const typedDate = (setDate: (value: string | null) => void, value: string) => {
    setDate(value === "" ? null : value);
    setPeriod("custom");
  };
  const toggleFilters = () => {
    setFiltersOpen((open) => !open);
    setFiltersSeen(true);
  };

  const showFilterBar = list.isPending || rows.length > 0 || active;
  const transferEditing = editing !== null && rowActionKind(editing.kind) === "editTransfer";
  const clearButton = (
    <button type="button" className="underline underline-offset-4 hover:text-foreground" onClick={clearFilter}>
      {t("transactionsPage.clearFilter")}
    </button>
  );

  return (
    <div className="flex flex-col gap-5">
      <div className="flex flex-wrap items-center gap-3">
        <Button size="lg" className="min-h-12 text-base" onClick={() => setNewOpen(true)}>
          <Plus aria-hidden="true" />
          {t(income ? "transactionsPage.addIncome" : "transactionsPage.addExpense")}
        </Button>
        <Button variant="ghost" asChild>
          <Link to="/settings?tab=categories">{t("transactionsPage.editCategories")}</Link>
        </Button>
      </div>

      {showFilterBar && (
        <div className="flex flex-col gap-3">
          <div className="flex flex-wrap items-center gap-3">
            <div className="relative min-w-64 flex-1">
              <Search aria-hidden="true" className="pointer-events-none absolute top-1/2 left-3 size-4 -translate-y-1/2 text-muted-foreground" />
              <TextInput
                type="search"
                className="pl-9"
                aria-label={t("transactionsPage.search")}
                placeholder={t("transactionsPage.searchPlaceholder")}
                autoComplete="off"
                value={search}
                onChange={(event) => setSearch(event.target.value)}
              />
            </div>
            <div role="group" aria-label={t("transactionsPage.period")} className="flex gap-1">
              {(["all", "thisMonth", "lastMonth"] as const).map((option) => (
                <Button
                  key={option}
                  variant={period === option ? "secondary" : "outline"}
                  className="min-h-11"
                  aria-pressed={period === option}
                  onClick={() => choosePeriod(option)}
                >
                  {t(
                    option === "all"
                      ? "transactionsPage.periodAll"
                      : option === "thisMonth"
                        ? "transactionsPage.periodThisMonth"
                        : "transactionsPage.periodLastMonth",
                  )}
                </Button>
              ))}
            </div>
            <Button variant="outline" className="min-h-11" aria-pressed={filtersOpen} onClick={toggleFilters}>
              <SlidersHorizontal aria-hidden="true" />
              {t("transactionsPage.filters")}
            </Button>
          </div>
          {filtersOpen && (
            <div className="grid gap-4 rounded-lg border border-border p-4 sm:grid-cols-2 lg:grid-cols-4">
              <Field id="tx-filter-from" label={t("transactionsPage.from")}>
                <BoundedDateInput id="tx-filter-from" value={from ?? ""} onChange={(value) => typedDate(setFrom, value)} />
              </Field>
              <Field id="tx-filter-to" label={t("transactionsPage.to")}>
                <BoundedDateInput id="tx-filter-to" value={to ?? ""} onChange={(value) => typedDate(setTo, value)} />
              </Field>
              <Field id="tx-filter-category" label={t("transactionsPage.category")}>
                <SelectBox<number>
                  id="tx-filter-category"
                  value={categoryId}
                  onChange={setCategoryId}
                  emptyLabel={t("transactionsPage.allCategories")}
                  options={categoryOptions(categories.data ?? [])}
                />
              </Field>
              <Field id="tx-filter-account" label={t("transactionsPage.account")}>
                <SelectBox<number>
                  id="tx-filter-account"
                  value={accountId}
                  onChange={setAccountId}
                  emptyLabel={t("transactionsPage.allAccounts")}
                  options={(accounts.data ?? []).map((account) => ({ value: account.id, label: account.name }))}
                />
              </Field>
            </div>
          )}
        </div>
      )}

      {cancelRefund.error && (
        <Notice tone="danger" title={t("common.actionFailed")}>
          {errorText(t, cancelRefund.error)}
        </Notice>
      )}

      {list.isLoading && <LoadingState />}
      {list.isError && !list.data ? (
        <RetryNotice error={list.error} onRetry={() => void list.refetch()} />
      ) : (
        summary &&
        (rows.length === 0 ? (
          active ? (
            <EmptyState
              icon={NotebookPen}
              title={t("transactionsPage.emptyFilterTitle")}
              description={t("transactionsPage.emptyFilterText")}
              action={
                <Button variant="outline" className="min-h-11" onClick={clearFilter}>
                  {t("transactionsPage.clearFilter")}
                </Button>
              }
            />
          ) : (
            <EmptyState
              icon={NotebookPen}
              title={t(income ? "transactionsPage.emptyIncomeTitle" : "transactionsPage.emptyExpenseTitle")}
              description={t(income ? "transactionsPage.emptyIncomeText" : "transactionsPage.emptyExpenseText")}
            />
          )
        ) : (
          <div className={cn("flex flex-col gap-3 transition-opacity", list.isPlaceholderData && "opacity-50")}>
            {list.isError && (
              <RetryNotice error={list.error} onRetry={() => void list.refetch()} />
            )}
            <div className="flex flex-wrap items-baseline justify-between gap-3">
              <p className="text-muted-foreground" data-testid="tx-status">
                {t("transactionsPage.count", { n: formatCount(count) })}
                {active && (
                  <>
                    {" · "}
                    {clearButton}
                  </>
                )}
              </p>
              <p className="flex items-baseline gap-2">
                <span className="text-muted-foreground">{t("transactionsPage.total")}</span>
                <MoneyText className="text-lg font-semibold" value={{ minor: summary.total, currency: book.currency }} />
              </p>
            </div>
            <div className="overflow-x-auto rounded-xl border border-border bg-card">
              <table
                ref={listFocus.ref}
                tabIndex={-1}
                onFocus={listFocus.onFocus}
                className="w-full text-left focus:outline-none"
                aria-label={t(income ? "transactionsPage.tableIncome" : "transactionsPage.tableExpense")}
              >
                <thead className="border-b border-border text-sm text-muted-foreground">
                  <tr>
                    <th scope="col" className="px-4 py-3 font-medium">{t("transactionsPage.colDate")}</th>
                    <th scope="col" className="px-4 py-3 font-medium">{t("transactionsPage.colCategory")}</th>
                    <th scope="col" className="px-4 py-3 font-medium">{t("transactionsPage.colDescription")}</th>
                    <th scope="col" className="px-4 py-3 font-medium">{t("transactionsPage.colAccount")}</th>
                    <th scope="col" className="px-4 py-3 text-right font-medium">{t("transactionsPage.colAmount")}</th>
                    <th scope="col" className="px-4 py-3">
                      <span className="sr-only">{t("transactionsPage.colActions")}</span>
                    </th>
                  </tr>
                </thead>
                <tbody>
                  {rows.map((row) => (
                    <tr key={row.id} className="border-b border-border last:border-b-0">
                      <td className="tabular px-4 py-3 whitespace-nowrap">{formatDate(row.date)}</td>
                      <td className="px-4 py-3">{row.category ?? ""}</td>
                      <td className="px-4 py-3">
                        <span className="inline-flex flex-wrap items-center gap-2">
                          {row.kind === "REFUND" && <Badge variant="outline">{t("transactionsPage.refundBadge")}</Badge>}
                          {row.description ?? ""}
                        </span>
                      </td>
                      <td className="px-4 py-3">{row.account ?? ""}</td>
                      <td className="px-4 py-3 text-right">
                        <MoneyText value={{ minor: row.amount, currency: book.currency }} variant={income ? "income" : "expense"} />
                      </td>
                      <td className="px-2 py-2 text-right">
                        <TransactionRowAction
                          row={row}
                          busy={cancelRefund.isPending}
                          onEdit={setEditing}
                          onCancelRefund={(target) => cancelRefund.mutate(target.id)}
                        />
                      </td>
                    </tr>
                  ))}
                </tbody>
              </table>
            </div>
            {count > rows.length && (
              <div className="flex flex-wrap items-center gap-3">
                <Button
                  variant="outline"
                  className="min-h-11"
                  disabled={list.isFetchingNextPage || !list.hasNextPage}
                  onClick={() => void list.fetchNextPage()}
                >
                  {t("transactionsPage.more")}
                </Button>
                <span className="text-muted-foreground">{t("transactionsPage.shown", { shown: rows.length, n: count })}</span>
              </div>
            )}
          </div>
        ))
      )}

      <TransactionPanel open={newOpen} onOpenChange={setNewOpen} income={income} />
      <TransactionPanel
        open={editing !== null && !transferEditing}
        onOpenChange={(open) => !open && setEditing(null)}
        income={editing?.income ?? income}
        entryId={editing !== null && !transferEditing ? editing.id : null}
      />
      <TransferPanel
        open={transferEditing}
        onOpenChange={(open) => !open && setEditing(null)}
        entryId={transferEditing && editing ? editing.id : null}
      />
    </div>
  );
}
