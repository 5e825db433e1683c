// The reports page: the book's report list, the period and subject controls, saving and printing, and the report.
import { useMutation, useQuery } from "@tanstack/react-query";
import { Download, Printer, Upload } from "lucide-react";
import { useState } from "react";
import { useTranslation } from "react-i18next";
import { Link } from "react-router";
import { holdsDatabase, LoadingState } from "../../app/databaseWait";
import { useActiveBook } from "../../app/hooks";
import { ledgerApi, ledgerKeys, type AccountView, type PartyView } from "../../bridge/api_ledger_a";
import {
  EXPORT_FORMATS,
  reportKeys,
  reportsApi,
  type ExportFormat,
  type ReportCatalogEntry,
  type ReportGroup,
  type ReportRequest,
  type ReportView,
} from "../../bridge/api_reports";
import type { CommandErrorReply } from "../../bridge/errors";
import { Button } from "../../components/Button";
import { Card, CardContent } from "../../components/Card";
import { cn } from "../../components/cn";
import { Field } from "../../components/Field";
import { Notice } from "../../components/Notice";
import { SelectBox } from "../../components/SelectBox";
import { TextInput } from "../../components/TextInput";
import { useToast } from "../../components/Toast";
import { Tooltip } from "../../components/Tooltip";
import { useMediaQuery } from "../../components/useMediaQuery";
import { monthRange, todayLocal } from "../../format/dates";
import { errorText } from "../../i18n/errorText";
import { RateForm } from "./RateForm";
import { ReportDocument } from "./ReportDocument";
import { PERIOD_CHOICES, periodRange, rangeReversed, type DateRange, type PeriodChoice } from "./reportValues";

const WIDE_QUERY = "(min-width: 80rem)";

const GROUPS: ReadonlyArray<{ group: ReportGroup; labelKey: string }> = [
  { group: "general", labelKey: "reports.groupGeneral" },
  { group: "credit", labelKey: "reports.groupCredit" },
  { group: "plan", labelKey: "reports.groupPlan" },
  { group: "work", labelKey: "reports.groupWork" },
  { group: "assets", labelKey: "reports.groupAssets" },
];

const PICKER_TEXTS = {
  account: { label: "reports.pickAccount", empty: "reports.allAccounts" },
  card: { label: "reports.pickCard", empty: "reports.firstCard" },
  party: { label: "reports.pickParty", empty: "reports.allParties" },
} as const;

function ImportLink({ className }: { className?: string }) {
  const { t } = useTranslation();
  return (
    <Button variant="outline" className={cn("min-h-11", className)} asChild>
      <Link to="/import">
        <Upload aria-hidden="true" />
        {t("reports.importLink")}
      </Link>
    </Button>
  );
}

function ReportList({
  entries,
  chosen,
  onChoose,
}: {
  entries: ReportCatalogEntry[];
  chosen: string;
  onChoose: (kind: string) => void;
}) {
  const { t } = useTranslation();
  return (
    <nav aria-label={t("reports.listLabel")} className="flex flex-col gap-4">
      {GROUPS.map(({ group, labelKey }) => {
        const members = entries.filter((entry) => entry.group === group);
        if (members.length === 0) return null;
        const headingId = `report-group-${group}`;
        return (
          <section key={group} aria-labelledby={headingId} className="flex flex-col gap-1">
            <h3 id={headingId} className="px-3 text-sm font-semibold text-muted-foreground">
              {t(labelKey)}
            </h3>
            <ul className="flex flex-col gap-0.5">
              {members.map((entry) => {
                const current = entry.kind === chosen;
                return (
                  <li key={entry.kind}>
                    <Tooltip content={entry.description}>
                      <button
                        type="button"
                        aria-current={current ? "page" : undefined}
                        onClick={() => onChoose(entry.kind)}
                        className={cn(
                          "min-h-10 w-full rounded-md px-3 py-2 text-left",
                          "focus-visible:outline-none focus-visible:ring-[3px] focus-visible:ring-ring/60",
                          current ? "bg-accent font-semibold text-accent-foreground" : "hover:bg-accent/60",
                        )}
                      >
                        {entry.title}
                      </button>
                    </Tooltip>
                  </li>
                );
              })}
            </ul>
          </section>
        );
      })}
      <hr className="border-border" />
      <ImportLink className="w-full" />
    </nav>
  );
}

/** The card report takes only a card; an account chosen on another report is not sent to it. */
function cardOrNone(chosen: number | null, accounts: readonly AccountView[] | undefined): number | null {
  if (chosen === null || accounts === undefined) return chosen;
  return accounts.some((account) => account.id === chosen && account.kind === "CREDIT_CARD") ? chosen : null;
}

export function ReportsPage() {
  const { t } = useTranslation();
  const book = useActiveBook();
  const toast = useToast();
  const wide = useMediaQuery(WIDE_QUERY);
  const today = todayLocal();

  const [kind, setKind] = useState("summary");
  const [period, setPeriod] = useState<PeriodChoice>("month");
  const [custom, setCustom] = useState(() => monthRange(todayLocal(), 0));
  const [accountId, setAccountId] = useState<number | null>(null);
  const [partyId, setPartyId] = useState<number | null>(null);

  const catalogue = useQuery<ReportCatalogEntry[], CommandErrorReply>({
    queryKey: reportKeys.catalogue(book.id),
    queryFn: () => reportsApi.listReports(book.id),
  });
  const entries = catalogue.data ?? [];
  const entry = entries.find((candidate) => candidate.kind === kind);
  const picker = entry?.picker ?? null;

  const accounts = useQuery<AccountView[], CommandErrorReply>({
    queryKey: ledgerKeys.accounts(book.id, true),
    queryFn: () => ledgerApi.listAccounts(book.id, true),
    enabled: picker === "account" || picker === "card",
  });
  const parties = useQuery<PartyView[], CommandErrorReply>({
    queryKey: ledgerKeys.parties(book.id),
    queryFn: () => ledgerApi.listParties(book.id, true),
    enabled: picker === "party",
  });

  const range: DateRange = entry?.period ? periodRange(period, today, custom) : { from: null, to: null };
  const reversed = rangeReversed(range);
  const pickedAccount = picker === "card" ? cardOrNone(accountId, accounts.data) : accountId;
  const request: ReportRequest = {
    kind,
    from: range.from,
    to: range.to,
    accountId: picker === "account" || picker === "card" ? pickedAccount : null,
    partyId: picker === "party" ? partyId : null,
    today,
  };

  const report = useQuery<ReportView, CommandErrorReply>({
    queryKey: reportKeys.report(book.id, request),
    queryFn: () => reportsApi.getReport(book.id, request),
    enabled: entry !== undefined && !reversed,
  });
  const shown = report.data;

  const exporter = useMutation<string | null, CommandErrorReply, { request: ReportRequest; format: ExportFormat }>({
    mutationFn: ({ request: sent, format }) => reportsApi.exportReport(book.id, sent, format, t("reports.saveTitle")),
    ...holdsDatabase("export"),
    onSuccess: (path) => {
      if (path !== null) toast(t("reports.saved", { path }));
    },
  });

  const loadError = report.error ?? catalogue.error;
  const retry = () => void (report.error ? report.refetch() : catalogue.refetch());
  const loading = shown === undefined && !loadError && !reversed && (entry !== undefined || catalogue.isPending);

  const pickerOptions =
    picker === "party"
      ? (parties.data ?? []).map((party) => ({ value: party.id, label: party.name }))
      : (accounts.data ?? [])
          .filter((account) => picker !== "card" || account.kind === "CREDIT_CARD")
          .map((account) => ({ value: account.id, label: account.name }));

  return (
    <div className={cn("flex gap-6", wide ? "flex-row items-start" : "flex-col")}>
      <div className={cn("no-print", wide ? "w-72 shrink-0" : "flex flex-wrap items-end gap-3")}>
        {wide ? (
          <ReportList entries={entries} chosen={kind} onChoose={setKind} />
        ) : (
          <>
            <div className="min-w-60 flex-1">
              <Field id="report-pick" label={t("reports.pick")}>
                <SelectBox
                  id="report-pick"
                  value={entry ? kind : null}
                  onChange={(value) => value !== null && setKind(value)}
                  options={entries.map((candidate) => ({ value: candidate.kind, label: candidate.title }))}
                />
              </Field>
            </div>
            <ImportLink />
          </>
        )}
      </div>

      <div className="flex min-w-0 flex-1 flex-col gap-6">
        {entry && (
          <Card className="no-print">
            <CardContent className="flex flex-col gap-4">
              <p className="text-muted-foreground">{entry.description}</p>
              {entry.period && (
                <div role="group" aria-label={t("reports.periodLabel")} className="flex flex-wrap gap-2">
                  {PERIOD_CHOICES.map((choice) => (
                    <Button
                      key={choice.value}
                      variant={period === choice.value ? "default" : "outline"}
                      className="min-h-11"
                      aria-pressed={period === choice.value}
                      onClick={() => setPeriod(choice.value)}
                    >
                      {t(choice.labelKey)}
                    </Button>
                  ))}
                </div>
              )}
              {entry.period && period === "custom" && (
                <div className="flex flex-wrap gap-4">
                  <Field id="report-from" label={t("reports.from")}>
                    <TextInput
                      id="report-from"
                      type="date"
                      max="9999-12-31"
                      className="tabular w-auto"
                      value={custom.from}
                      onChange={(event) => setCustom((dates) => ({ ...dates, from: event.target.value }))}
                    />
                  </Field>
                  <Field
                    id="report-to"
                    label={t("reports.to")}
                    error={reversed ? t("errors.invalid_date_range") : undefined}
                    reserve={[t("errors.invalid_date_range")]}
                  >
                    <TextInput
                      id="report-to"
                      type="date"
                      max="9999-12-31"
                      className="tabular w-auto"
                      aria-invalid={reversed}
                      aria-describedby={reversed ? "report-to-error" : undefined}
                      value={custom.to}
                      onChange={(event) => setCustom((dates) => ({ ...dates, to: event.target.value }))}
                    />
                  </Field>
                </div>
              )}
              {picker !== null && (
                <div className="max-w-[28rem]">
                  <Field id="report-subject" label={t(PICKER_TEXTS[picker].label)}>
                    <SelectBox
                      id="report-subject"
                      value={picker === "party" ? partyId : pickedAccount}
                      onChange={(value) => (picker === "party" ? setPartyId(value) : setAccountId(value))}
                      options={pickerOptions}
                      emptyLabel={t(PICKER_TEXTS[picker].empty)}
                    />
                  </Field>
                </div>
              )}
              <hr className="border-border" />
              <div className="flex flex-wrap gap-2">
                {EXPORT_FORMATS.map((format) => (
                  <Button
                    key={format}
                    variant="outline"
                    className="min-h-11"
                    disabled={exporter.isPending || shown === undefined}
                    onClick={() => exporter.mutate({ request, format })}
                  >
                    <Download aria-hidden="true" />
                    {t(`reports.export_${format}`)}
                  </Button>
                ))}
                <Button variant="outline" className="min-h-11" disabled={shown === undefined} onClick={() => window.print()}>
                  <Printer aria-hidden="true" />
                  {t("reports.print")}
                </Button>
              </div>
              {exporter.error && (
                <Notice tone="danger" title={t("reports.saveFailed")}>
                  {errorText(t, exporter.error)}
                </Notice>
              )}
            </CardContent>
          </Card>
        )}

        {loadError && (
          <Notice
            tone="danger"
            title={t("common.loadFailed")}
            action={
              <Button className="min-h-11" onClick={retry}>
                {t("common.retry")}
              </Button>
            }
          >
            {errorText(t, loadError)}
          </Notice>
        )}

        {loading && <LoadingState />}

        {kind === "assets" && entry && <RateForm book={book} />}

        {shown && <ReportDocument key={JSON.stringify(request)} view={shown} />}
      </div>
    </div>
  );
}
