// The wizard's second step: the sheet to read, what each column of the file holds, and the defaults for rows that
// name no account or category.
import { useQuery } from "@tanstack/react-query";
import { FileSpreadsheet } from "lucide-react";
import type { TFunction } from "i18next";
import { useState, type ReactNode } from "react";
import { useTranslation } from "react-i18next";
import {
  importApi,
  importKeys,
  type ImportColumns,
  type ImportField,
  type MappedImport,
  type PickedImportFile,
} from "../../bridge/api_import";
import { ledgerApi, ledgerKeys, type AccountView, type CategoryView } from "../../bridge/api_ledger_a";
import type { CommandErrorReply } from "../../bridge/errors";
import { Badge } from "../../components/Badge";
import { Button } from "../../components/Button";
import { Card, CardContent, CardDescription, CardHeader, CardTitle } from "../../components/Card";
import { categoryOptions } from "../../components/categoryLabel";
import { Field } from "../../components/Field";
import { Notice } from "../../components/Notice";
import { SelectBox, type SelectOption } from "../../components/SelectBox";
import { formatDate } from "../../format/dates";
import { formatCount } from "../../format/numbers";
import { errorText } from "../../i18n/errorText";
import { fieldChoices, initialMapping, mappingProblem } from "./importLogic";
import { StepFooter } from "./StepFooter";

export const FIELD_LABEL_KEYS: Record<ImportField, string> = {
  date: "import.fieldDate",
  income: "import.fieldIncome",
  expense: "import.fieldExpense",
  amount: "import.fieldAmount",
  kind: "import.fieldKind",
  description: "import.fieldDescription",
  category: "import.fieldCategory",
  subcategory: "import.fieldSubcategory",
  account: "import.fieldAccount",
  party: "import.fieldParty",
  activity: "import.fieldActivity",
  currency: "import.fieldCurrency",
  rate: "import.fieldRate",
};

export interface ColumnsStepProps {
  bookId: number;
  file: PickedImportFile;
  sheet: string | null;
  onSheet: (sheet: string | null) => void;
  onMapped: (mapped: MappedImport) => void;
  onOtherFile: () => void;
}

export function ColumnsStep({ bookId, file, sheet, onSheet, onMapped, onOtherFile }: ColumnsStepProps) {
  const { t } = useTranslation();
  const columns = useQuery<ImportColumns, CommandErrorReply>({
    queryKey: importKeys.columns(bookId, file.path, sheet),
    queryFn: () => importApi.getImportColumns(bookId, file.path, sheet),
    enabled: sheet !== null,
  });
  const otherFile = (
    <Button variant="outline" className="min-h-11" onClick={onOtherFile}>
      {t("import.otherFile")}
    </Button>
  );

  return (
    <div className="flex flex-col gap-6">
      <Card>
        <CardContent className="flex flex-col gap-4">
          <p className="flex items-center gap-2 font-medium">
            <FileSpreadsheet aria-hidden="true" className="size-5 shrink-0 text-muted-foreground" />
            <span className="break-all">{file.name}</span>
          </p>
          {file.alreadyImportedOn !== null && (
            <Notice tone="warning" title={t("import.alreadyTitle")}>
              {t("import.alreadyBody", { date: formatDate(file.alreadyImportedOn) })}
            </Notice>
          )}
          {file.sheets.length > 1 && (
            <div className="sm:w-96">
              <Field id="import-sheet" label={t("import.sheet")} hint={t("import.sheetHint")}>
                <SelectBox
                  id="import-sheet"
                  value={sheet}
                  onChange={onSheet}
                  emptyLabel={t("import.sheetPick")}
                  options={file.sheets.map((candidate) => ({
                    value: candidate.name,
                    label: t("import.sheetOption", { name: candidate.name, n: formatCount(candidate.rows) }),
                  }))}
                />
              </Field>
            </div>
          )}
          {columns.error && (
            <Notice tone="danger" title={t("import.readFailed")}>
              {errorText(t, columns.error)}
            </Notice>
          )}
        </CardContent>
      </Card>
      {columns.data && sheet !== null ? (
        <ColumnMapping
          key={`${file.path}\u001f${sheet}`}
          bookId={bookId}
          path={file.path}
          sheet={sheet}
          columns={columns.data}
          onMapped={onMapped}
          otherFile={otherFile}
        />
      ) : (
        <div>{otherFile}</div>
      )}
    </div>
  );
}

/** One of the choices that fill what a row leaves out; none is a choice too. */
function DefaultChoice(props: {
  id: string;
  label: string;
  value: number | null;
  onChange: (value: number | null) => void;
  options: ReadonlyArray<SelectOption<number>>;
}) {
  const { t } = useTranslation();
  return (
    <Field id={props.id} label={props.label}>
      <SelectBox
        id={props.id}
        value={props.value}
        onChange={props.onChange}
        emptyLabel={t("import.defaultNone")}
        options={props.options}
      />
    </Field>
  );
}

function columnName(t: TFunction, header: string, index: number): string {
  return header.trim() === "" ? t("import.columnUnnamed", { n: index + 1 }) : header;
}

function ColumnMapping({
  bookId,
  path,
  sheet,
  columns,
  onMapped,
  otherFile,
}: {
  bookId: number;
  path: string;
  sheet: string;
  columns: ImportColumns;
  onMapped: (mapped: MappedImport) => void;
  otherFile: ReactNode;
}) {
  const { t } = useTranslation();
  const [mapping, setMapping] = useState(() => initialMapping(columns.columns));
  const [defaultAccountId, setDefaultAccountId] = useState<number | null>(null);
  const [defaultIncomeCategoryId, setDefaultIncomeCategoryId] = useState<number | null>(null);
  const [defaultExpenseCategoryId, setDefaultExpenseCategoryId] = useState<number | null>(null);

  const accounts = useQuery<AccountView[], CommandErrorReply>({
    queryKey: ledgerKeys.accounts(bookId, false),
    queryFn: () => ledgerApi.listAccounts(bookId, false),
  });
  const incomeCategories = useQuery<CategoryView[], CommandErrorReply>({
    queryKey: ledgerKeys.categories(bookId, true, false),
    queryFn: () => ledgerApi.listCategories(bookId, true, false),
  });
  const expenseCategories = useQuery<CategoryView[], CommandErrorReply>({
    queryKey: ledgerKeys.categories(bookId, false, false),
    queryFn: () => ledgerApi.listCategories(bookId, false, false),
  });

  const ambiguous = columns.columns.filter((column) => column.ambiguous);
  const problem = mappingProblem(mapping);
  const activeOnly = <T extends { archived: boolean }>(list: T[] | undefined) => (list ?? []).filter((item) => !item.archived);

  return (
    <>
      <Card>
        <CardHeader>
          <CardTitle>{t("import.mapTitle")}</CardTitle>
          <CardDescription>{t(columns.remembered ? "import.mapRemembered" : "import.mapHint")}</CardDescription>
        </CardHeader>
        <CardContent className="flex flex-col gap-4">
          {ambiguous.length > 0 && (
            <Notice tone="warning" title={t("import.ambiguousTitle")}>
              {t("import.ambiguousBody", {
                names: ambiguous.map((column) => columnName(t, column.header, column.index)).join(", "),
              })}
            </Notice>
          )}
          <div className="overflow-x-auto">
            <table className="w-full border-collapse text-left">
              <thead>
                <tr className="border-b border-border text-sm text-muted-foreground">
                  <th scope="col" className="px-2 py-2 font-medium">
                    {t("import.columnHeader")}
                  </th>
                  <th scope="col" className="px-2 py-2 font-medium">
                    {t("import.columnSamples")}
                  </th>
                  <th scope="col" className="px-2 py-2 font-medium">
                    {t("import.columnField")}
                  </th>
                </tr>
              </thead>
              <tbody>
                {columns.columns.map((column, position) => {
                  const name = columnName(t, column.header, column.index);
                  return (
                    <tr key={column.index} className="border-b border-border align-middle last:border-b-0">
                      <td className="px-2 py-2">
                        <span className="flex flex-wrap items-center gap-2">
                          <span className="font-medium">{name}</span>
                          {column.ambiguous && <Badge variant="outline">{t("import.ambiguousBadge")}</Badge>}
                        </span>
                      </td>
                      <td className="px-2 py-2 text-sm text-muted-foreground">{column.samples.join(" · ")}</td>
                      <td className="min-w-48 px-2 py-2">
                        <SelectBox<ImportField>
                          id={`import-column-${column.index}`}
                          aria-label={name}
                          value={mapping[position] ?? null}
                          onChange={(field) =>
                            setMapping((current) => current.map((old, i) => (i === position ? field : old)))
                          }
                          emptyLabel={t("import.fieldNone")}
                          options={fieldChoices(mapping, position).map((field) => ({
                            value: field,
                            label: t(FIELD_LABEL_KEYS[field]),
                          }))}
                        />
                      </td>
                    </tr>
                  );
                })}
              </tbody>
            </table>
          </div>
          <p className="text-sm text-muted-foreground">
            {t("import.rowsFound", { row: formatCount(columns.headerRow + 1), n: formatCount(columns.dataRows) })}
          </p>
        </CardContent>
      </Card>

      <Card>
        <CardHeader>
          <CardTitle>{t("import.defaultsTitle")}</CardTitle>
          <CardDescription>{t("import.defaultsHint")}</CardDescription>
        </CardHeader>
        <CardContent className="grid grid-cols-1 gap-4 md:grid-cols-3">
          <DefaultChoice
            id="import-default-account"
            label={t("import.defaultAccount")}
            value={defaultAccountId}
            onChange={setDefaultAccountId}
            options={activeOnly(accounts.data).map((account) => ({ value: account.id, label: account.name }))}
          />
          <DefaultChoice
            id="import-default-income"
            label={t("import.defaultIncome")}
            value={defaultIncomeCategoryId}
            onChange={setDefaultIncomeCategoryId}
            options={categoryOptions(activeOnly(incomeCategories.data))}
          />
          <DefaultChoice
            id="import-default-expense"
            label={t("import.defaultExpense")}
            value={defaultExpenseCategoryId}
            onChange={setDefaultExpenseCategoryId}
            options={categoryOptions(activeOnly(expenseCategories.data))}
          />
        </CardContent>
      </Card>

      <StepFooter>
        {problem && <Notice tone="info" title={t(problem)} />}
        <div className="flex flex-wrap gap-2">
          <Button
            size="lg"
            className="min-h-11"
            disabled={problem !== null}
            onClick={() =>
              onMapped({
                path,
                sheet,
                headerRow: columns.headerRow,
                mapping,
                defaultAccountId,
                defaultIncomeCategoryId,
                defaultExpenseCategoryId,
              })
            }
          >
            {t("import.toPreview")}
          </Button>
          {otherFile}
        </div>
      </StepFooter>
    </>
  );
}
