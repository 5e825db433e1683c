// The exchange-rate form above the assets report: today's rate of one of the book's foreign currencies.
import { useMutation, useQuery, useQueryClient } from "@tanstack/react-query";
import { useState, type FormEvent } from "react";
import { useTranslation } from "react-i18next";
import { ledgerApi, ledgerKeys, type AccountView } from "../../bridge/api_ledger_a";
import { reportKeys, reportsApi } from "../../bridge/api_reports";
import type { CommandErrorReply } from "../../bridge/errors";
import type { Book } from "../../bridge/shapes";
import { Button } from "../../components/Button";
import { Card, CardContent } from "../../components/Card";
import { Field } from "../../components/Field";
import { Notice } from "../../components/Notice";
import { SelectBox } from "../../components/SelectBox";
import { TextInput } from "../../components/TextInput";
import { useToast } from "../../components/Toast";
import { todayLocal } from "../../format/dates";
import { errorText } from "../../i18n/errorText";

/** The distinct currencies of the accounts other than the book's own, in the order first met. */
export function foreignCurrencies(accounts: readonly AccountView[], base: string): string[] {
  const seen: string[] = [];
  for (const account of accounts) {
    if (account.currency !== base && !seen.includes(account.currency)) seen.push(account.currency);
  }
  return seen;
}

export function RateForm({ book }: { book: Book }) {
  const { t } = useTranslation();
  const client = useQueryClient();
  const toast = useToast();
  const accounts = useQuery<AccountView[], CommandErrorReply>({
    queryKey: ledgerKeys.accounts(book.id, true),
    queryFn: () => ledgerApi.listAccounts(book.id, true),
  });
  const [chosen, setChosen] = useState<string | null>(null);
  const [text, setText] = useState("");

  const save = useMutation<unknown, CommandErrorReply, { currency: string; rate: string }>({
    mutationFn: ({ currency, rate }) => reportsApi.setCurrencyRate(book.id, currency, rate, todayLocal()),
    onSuccess: async () => {
      toast(t("reports.rateSaved"));
      setText("");
      await client.invalidateQueries({ queryKey: reportKeys.reportsOf(book.id) });
    },
  });

  const offered = foreignCurrencies(accounts.data ?? [], book.currency);
  if (offered.length === 0) return null;
  const currency = chosen !== null && offered.includes(chosen) ? chosen : offered[0];
  const blank = text.trim() === "";

  const submit = (event: FormEvent) => {
    event.preventDefault();
    if (blank || save.isPending) return;
    save.mutate({ currency, rate: text });
  };

  return (
    <Card className="no-print">
      <CardContent>
        <form className="flex flex-col gap-4" onSubmit={submit}>
          <div className="flex flex-wrap items-start gap-4">
            <Field id="report-rate-currency" label={t("reports.rateCurrency")}>
              <SelectBox
                id="report-rate-currency"
                value={currency}
                onChange={(value) => value !== null && setChosen(value)}
                options={offered.map((code) => ({ value: code, label: code }))}
                className="w-32"
              />
            </Field>
            <div className="min-w-60 flex-1">
              <Field
                id="report-rate-text"
                label={t("reports.rateLabel", { currency, base: book.currency })}
                hint={t("reports.rateHint")}
              >
                <TextInput
                  id="report-rate-text"
                  inputMode="decimal"
                  autoComplete="off"
                  aria-describedby="report-rate-text-hint"
                  className="max-w-40"
                  value={text}
                  onChange={(event) => setText(event.target.value)}
                />
              </Field>
            </div>
          </div>
          <div>
            <Button type="submit" className="min-h-11" disabled={blank || save.isPending}>
              {t("reports.rateSave")}
            </Button>
          </div>
          {save.error && (
            <Notice tone="danger" title={t("common.actionFailed")}>
              {errorText(t, save.error)}
            </Notice>
          )}
        </form>
      </CardContent>
    </Card>
  );
}
