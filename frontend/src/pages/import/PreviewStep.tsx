// The wizard's third step: the preview of what the import would write under the user's choices, and the run.
import { keepPreviousData, useMutation, useQuery } from "@tanstack/react-query";
import type { TFunction } from "i18next";
import { useState, type ReactNode } from "react";
import { useTranslation } from "react-i18next";
import { holdsDatabase } from "../../app/databaseWait";
import { useRefreshData } from "../../app/hooks";
import {
  importApi,
  importKeys,
  type AmountMode,
  type DateOrder,
  type DecimalMark,
  type ImportPreview,
  type ImportPreviewRow,
  type ImportRunResult,
  type MappedImport,
  type PreviewChoices,
} from "../../bridge/api_import";
import { normaliseRejection, type CommandErrorReply } from "../../bridge/errors";
import { Badge } from "../../components/Badge";
import { Button } from "../../components/Button";
import { Card, CardContent, CardHeader, CardTitle } from "../../components/Card";
import { ChoiceGroup } from "../../components/ChoiceGroup";
import { cn } from "../../components/cn";
import { ConfirmDialog } from "../../components/Dialog";
import { Notice } from "../../components/Notice";
import { formatDate } from "../../format/dates";
import { formatMoney } from "../../format/money";
import { formatCount } from "../../format/numbers";
import { errorText } from "../../i18n/errorText";
import { CheckLine } from "../transactions/parts";
import { buildSpec, NO_CHOICES, shownProblems, toggleRow } from "./importLogic";
import { ProgressPanel } from "./ProgressPanel";
import { StepFooter } from "./StepFooter";

/** The run's failure in one paragraph: why, where it stopped when the back end says so, and that nothing was written. */
export function runFailureText(t: TFunction, error: unknown): string {
  const record = normaliseRejection(error);
  const parts = [errorText(t, record)];
  if (record.params.row !== undefined) parts.push(t("import.failedAtRow", { row: record.params.row }));
  parts.push(t("import.nothingWritten"));
  return parts.join(" ");
}

export interface PreviewStepProps {
  bookId: number;
  mapped: MappedImport;
  onBack: () => void;
  onDone: (result: ImportRunResult) => void;
}

export function PreviewStep({ bookId, mapped, onBack, onDone }: PreviewStepProps) {
  const { t } = useTranslation();
  const refresh = useRefreshData();
  const [choices, setChoices] = useState<PreviewChoices>(NO_CHOICES);
  const [confirming, setConfirming] = useState(false);
  const spec = buildSpec(mapped, choices);
  const preview = useQuery<ImportPreview, CommandErrorReply>({
    queryKey: importKeys.preview(bookId, spec),
    queryFn: () => importApi.previewImport(bookId, spec),
    placeholderData: keepPreviousData,
  });
  const run = useMutation<ImportRunResult, CommandErrorReply>({
    mutationFn: () => importApi.runImport(bookId, spec),
    ...holdsDatabase("import"),
    onSuccess: (result) => {
      onDone(result);
      void refresh();
    },
    onError: (error) => {
      // The run posts only what this preview showed: once the file or the book changed, what it would post now is
      // shown for the user to confirm again.
      if (normaliseRejection(error).code === "import_changed_since_preview") void preview.refetch();
    },
  });
  const choose = (change: Partial<PreviewChoices>) => setChoices((current) => ({ ...current, ...change }));

  const backButton = (
    <Button variant="outline" className="min-h-11" disabled={run.isPending} onClick={onBack}>
      {t("import.backToMap")}
    </Button>
  );

  if (preview.error) {
    return (
      <Notice tone="danger" title={t("import.previewFailed")} action={backButton}>
        {errorText(t, preview.error)}
      </Notice>
    );
  }
  if (!preview.data) {
    return (
      <p role="status" className="text-muted-foreground">
        {t("import.reading")}
      </p>
    );
  }

  const data = preview.data;
  const money = (minor: string) => formatMoney({ minor, currency: data.currency });
  const needsSomething = data.needs.dateOrder || data.needs.decimal || data.needs.amountMode;

  return (
    <div className="flex flex-col gap-6">
      {(data.needs.amountMode || choices.amountMode !== null) && (
        <ChoiceCard<AmountMode>
          legend={t("import.amountModeLegend")}
          value={choices.amountMode}
          onChange={(amountMode) => choose({ amountMode })}
          options={[
            { value: "signed", label: t("import.amountSigned") },
            { value: "income", label: t("import.amountIncome") },
            { value: "expense", label: t("import.amountExpense") },
          ]}
        />
      )}
      {(data.needs.dateOrder || choices.dateOrder !== null) && (
        <ChoiceCard<DateOrder>
          legend={t("import.dateOrderLegend")}
          hint={t("import.dateOrderHint")}
          value={choices.dateOrder}
          onChange={(dateOrder) => choose({ dateOrder })}
          options={[
            { value: "DMY", label: t("import.dateDMY") },
            { value: "MDY", label: t("import.dateMDY") },
          ]}
        />
      )}
      {(data.needs.decimal || choices.decimal !== null) && (
        <ChoiceCard<DecimalMark>
          legend={t("import.decimalLegend")}
          hint={t("import.decimalHint")}
          value={choices.decimal}
          onChange={(decimal) => choose({ decimal })}
          options={[
            { value: ",", label: t("import.decimalComma") },
            { value: ".", label: t("import.decimalDot") },
          ]}
        />
      )}

      <Figures preview={data} money={money} />

      <OptionsCard preview={data} choices={choices} hasDefaultAccount={mapped.defaultAccountId !== null} onChoose={choose} />

      <PreviewTable
        preview={data}
        money={money}
        includeAll={choices.includeAllDuplicates}
        onInclude={(row, include) => choose({ includeDuplicates: toggleRow(choices.includeDuplicates, row, include) })}
      />

      {!data.canImport && (
        <Notice tone="info" title={t(needsSomething ? "import.blockedChoice" : "import.blockedNothing")} />
      )}
      <StepFooter>
        {/* Beside the button it answers, in view however long the preview above: after a refusal for a changed file
            the preview it asks to check again may fill the window. */}
        {run.error && (
          <Notice tone="danger" title={t("import.runFailed")}>
            {runFailureText(t, run.error)}
          </Notice>
        )}
        {run.isPending && <ProgressPanel kind="import" />}
        <div className="flex flex-col gap-2">
          <div className="flex flex-wrap gap-2">
            <Button
              size="lg"
              className="min-h-11"
              disabled={!data.canImport || run.isPending || preview.isFetching}
              onClick={() => setConfirming(true)}
            >
              {run.isPending ? t("import.running") : t("import.run", { n: formatCount(data.importRows) })}
            </Button>
            {backButton}
          </div>
          <p className="text-sm text-muted-foreground">{t("import.runHint")}</p>
        </div>
      </StepFooter>

      <ConfirmDialog
        open={confirming}
        onOpenChange={setConfirming}
        title={t("import.confirmTitle", { n: formatCount(data.importRows) })}
        description={t("import.confirmBody", { income: money(data.incomeTotal), expense: money(data.expenseTotal) })}
        confirmLabel={t("import.confirmAction")}
        cancelLabel={t("common.cancel")}
        onConfirm={() => run.mutate()}
      />
    </div>
  );
}

function ChoiceCard<T extends string>({
  legend,
  hint,
  value,
  onChange,
  options,
}: {
  legend: string;
  hint?: string;
  value: T | null;
  onChange: (value: T) => void;
  options: ReadonlyArray<{ value: T; label: string }>;
}) {
  return (
    <Card>
      <CardContent className="flex flex-col gap-2">
        {/* No box is chosen until the user picks one: the empty text matches none of the options. */}
        <ChoiceGroup<T | "">
          legend={legend}
          value={value ?? ""}
          onChange={(chosen) => {
            if (chosen !== "") onChange(chosen);
          }}
          options={options}
        />
        {hint && <p className="text-sm text-muted-foreground">{hint}</p>}
      </CardContent>
    </Card>
  );
}

function Figure({ label, children, strong }: { label: string; children: ReactNode; strong?: boolean }) {
  return (
    <div className={cn("flex flex-col gap-1 rounded-lg border border-border p-4", strong && "border-primary bg-accent")}>
      <dt className="text-sm text-muted-foreground">{label}</dt>
      <dd className={cn("tabular", strong ? "text-2xl font-semibold" : "text-xl font-medium")}>{children}</dd>
    </div>
  );
}

function Figures({ preview, money }: { preview: ImportPreview; money: (minor: string) => string }) {
  const { t } = useTranslation();
  return (
    <div className="flex flex-col gap-2">
      <dl className="grid grid-cols-2 gap-3 lg:grid-cols-5">
        <Figure label={t("import.statRows")}>{formatCount(preview.totalRows)}</Figure>
        <Figure label={t("import.statImport")} strong>
          {formatCount(preview.importRows)}
        </Figure>
        <Figure label={t("import.statErrors")}>{formatCount(preview.errorRows)}</Figure>
        <Figure label={t("import.statDuplicates")}>{formatCount(preview.duplicateRows)}</Figure>
        <Figure label={t("import.statTotals")}>
          <span className="text-sm">
            {t("import.totalsLine", { income: money(preview.incomeTotal), expense: money(preview.expenseTotal) })}
          </span>
        </Figure>
      </dl>
      {preview.emptyRows > 0 && (
        <p className="text-sm text-muted-foreground">{t("import.emptyRows", { n: formatCount(preview.emptyRows) })}</p>
      )}
    </div>
  );
}

const CREATABLE = new Set(["import_row_unknown_category", "import_row_unknown_party"]);

function OptionsCard({
  preview,
  choices,
  hasDefaultAccount,
  onChoose,
}: {
  preview: ImportPreview;
  choices: PreviewChoices;
  hasDefaultAccount: boolean;
  onChoose: (change: Partial<PreviewChoices>) => void;
}) {
  const { t } = useTranslation();
  const showCreate =
    choices.createMissing ||
    preview.newCategories.length > 0 ||
    preview.rows.some((row) => row.problems.some((problem) => CREATABLE.has(problem)));
  const showUnknown = preview.unknownAccounts.length > 0;
  const showDuplicates = preview.duplicateRows > 0;
  if (!showCreate && !showUnknown && !showDuplicates) return null;

  const created: string[] = [];
  if (preview.newCategories.length > 0) created.push(t("import.newCategories", { names: preview.newCategories.join(", ") }));
  if (preview.newParties.length > 0) created.push(t("import.newParties", { names: preview.newParties.join(", ") }));

  return (
    <Card>
      <CardContent className="flex flex-col gap-4">
        {showCreate && (
          <div className="flex flex-col gap-1">
            <CheckLine checked={choices.createMissing} onChange={(createMissing) => onChoose({ createMissing })}>
              {t("import.createMissing")}
            </CheckLine>
            {choices.createMissing && created.length > 0 && <p className="text-sm text-muted-foreground">{created.join(" ")}</p>}
          </div>
        )}
        {showUnknown && (
          <div className="flex flex-col gap-1">
            <p>{t("import.unknownAccounts", { names: preview.unknownAccounts.join(", ") })}</p>
            {hasDefaultAccount ? (
              <CheckLine
                checked={choices.unknownAccountsToDefault}
                onChange={(unknownAccountsToDefault) => onChoose({ unknownAccountsToDefault })}
              >
                {t("import.unknownToDefault")}
              </CheckLine>
            ) : (
              <p className="text-sm text-muted-foreground">{t("import.unknownNeedDefault")}</p>
            )}
          </div>
        )}
        {showDuplicates && (
          <div className="flex flex-col gap-1">
            <p>{t("import.duplicatesBody", { n: formatCount(preview.duplicateRows) })}</p>
            <CheckLine
              checked={choices.includeAllDuplicates}
              onChange={(includeAllDuplicates) => onChoose({ includeAllDuplicates })}
            >
              {t("import.includeAllDuplicates")}
            </CheckLine>
          </div>
        )}
      </CardContent>
    </Card>
  );
}

function StatusCell({
  row,
  amountModeOpen,
  includeAll,
  onInclude,
}: {
  row: ImportPreviewRow;
  amountModeOpen: boolean;
  includeAll: boolean;
  onInclude: (row: number, include: boolean) => void;
}) {
  const { t } = useTranslation();
  const problems = shownProblems(row, amountModeOpen);
  return (
    <div className="flex flex-col items-start gap-1">
      {row.status === "ready" && <Badge variant="outline">{t("import.statusReady")}</Badge>}
      {row.status === "error" && problems.length > 0 && (
        <>
          <Badge variant="destructive">{t("import.statusError")}</Badge>
          {problems.map((problem) => (
            <span key={problem} className="text-sm text-destructive">
              {errorText(t, { kind: "VALIDATION", code: problem, messageKey: `errors.${problem}`, params: {} })}
            </span>
          ))}
        </>
      )}
      {row.status === "duplicate" && (
        <>
          <Badge variant="secondary">{t("import.statusDuplicate")}</Badge>
          {!includeAll && (
            <CheckLine checked={row.included} onChange={(include) => onInclude(row.row, include)}>
              <span className="text-sm">{t("import.includeRow", { row: row.row })}</span>
            </CheckLine>
          )}
        </>
      )}
      {row.repeated && <span className="text-sm text-muted-foreground">{t("import.repeated")}</span>}
    </div>
  );
}

function AmountCell({ row, money }: { row: ImportPreviewRow; money: (minor: string) => string }) {
  if (row.amount === null) return null;
  return (
    <span
      className={cn(
        "tabular whitespace-nowrap",
        row.income === true && "text-income",
        row.income === false && "text-expense",
      )}
    >
      {row.income === false ? "\u2212" : "+"}
      {money(row.amount)}
    </span>
  );
}

function PreviewTable({
  preview,
  money,
  includeAll,
  onInclude,
}: {
  preview: ImportPreview;
  money: (minor: string) => string;
  includeAll: boolean;
  onInclude: (row: number, include: boolean) => void;
}) {
  const { t } = useTranslation();
  const heads = [
    t("import.colRow"),
    t("import.colStatus"),
    t("import.fieldDate"),
    t("import.fieldDescription"),
    t("import.fieldCategory"),
    t("import.fieldAccount"),
  ];
  return (
    <Card>
      <CardHeader>
        <CardTitle>{t("import.previewTitle")}</CardTitle>
      </CardHeader>
      <CardContent className="flex flex-col gap-3">
        <div className="overflow-x-auto">
          <table className="w-full border-collapse text-left">
            <thead>
              <tr className="border-b border-border text-sm text-muted-foreground">
                {heads.map((head) => (
                  <th key={head} scope="col" className="px-2 py-2 font-medium">
                    {head}
                  </th>
                ))}
                <th scope="col" className="px-2 py-2 text-right font-medium">
                  {t("import.fieldAmount")}
                </th>
              </tr>
            </thead>
            <tbody>
              {preview.rows.map((row) => (
                <tr key={row.row} className="border-b border-border align-top last:border-b-0">
                  <td className="tabular px-2 py-2">{row.row}</td>
                  <td className="px-2 py-2">
                    <StatusCell row={row} amountModeOpen={preview.needs.amountMode} includeAll={includeAll} onInclude={onInclude} />
                  </td>
                  <td className="tabular whitespace-nowrap px-2 py-2">{row.date === null ? "" : formatDate(row.date)}</td>
                  <td className="px-2 py-2">{row.description}</td>
                  <td className="px-2 py-2">{row.category}</td>
                  <td className="px-2 py-2">{row.account}</td>
                  <td className="px-2 py-2 text-right">
                    <AmountCell row={row} money={money} />
                  </td>
                </tr>
              ))}
            </tbody>
          </table>
        </div>
        {preview.rows.length < preview.totalRows && (
          <p className="text-sm text-muted-foreground">
            {t("import.previewCut", { shown: formatCount(preview.rows.length), total: formatCount(preview.totalRows) })}
          </p>
        )}
      </CardContent>
    </Card>
  );
}
