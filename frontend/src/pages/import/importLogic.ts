// The import wizard's rules that need no screen: which step shows, the column table's choices and check, the spec
// sent to the back end, and how a progress reply reads.
import {
  IMPORT_FIELDS,
  type ImportColumn,
  type ImportField,
  type ImportPreviewRow,
  type MappedImport,
  type PreviewChoices,
  type ImportSpec,
  type ProgressKind,
  type ProgressStage,
  type ProgressView,
} from "../../bridge/api_import";

export type WizardStep = 1 | 2 | 3 | 4;

export function wizardStep(state: { file: unknown; mapped: unknown; result: unknown }): WizardStep {
  if (state.result) return 4;
  if (state.mapped) return 3;
  if (state.file) return 2;
  return 1;
}

export function isImportField(text: string | null): text is ImportField {
  return text !== null && (IMPORT_FIELDS as readonly string[]).includes(text);
}

/**
 * The table starts from the suggestions. A remembered mapping may carry a name the screen cannot offer, or one field
 * twice; such a choice could never be shown in its select and would only fail later, so it starts unset.
 */
export function initialMapping(columns: readonly ImportColumn[]): Array<ImportField | null> {
  const taken = new Set<ImportField>();
  return columns.map((column) => {
    const field = column.suggestion;
    if (!isImportField(field) || taken.has(field)) return null;
    taken.add(field);
    return field;
  });
}

/** The fields a column's select offers: every field no other column has taken, in the fixed order. */
export function fieldChoices(mapping: ReadonlyArray<ImportField | null>, index: number): ImportField[] {
  const elsewhere = new Set(mapping.filter((field, i) => i !== index && field !== null));
  return IMPORT_FIELDS.filter((field) => !elsewhere.has(field));
}

/** The catalogue key of the first thing that keeps the column step from going on, or null. */
export function mappingProblem(mapping: ReadonlyArray<ImportField | null>): string | null {
  const has = (field: ImportField) => mapping.includes(field);
  if (!has("date")) return "import.needDate";
  const split = has("income") || has("expense");
  if (!split && !has("amount")) return "import.needAmount";
  if (split && has("amount")) return "errors.import_amount_columns_conflict";
  return null;
}

export const NO_CHOICES: PreviewChoices = {
  amountMode: null,
  dateOrder: null,
  decimal: null,
  unknownAccountsToDefault: false,
  createMissing: false,
  includeDuplicates: [],
  includeAllDuplicates: false,
};

/** The spec in the order the back end declares its fields; a choice not made goes as null. */
export function buildSpec(mapped: MappedImport, choices: PreviewChoices): ImportSpec {
  return {
    path: mapped.path,
    sheet: mapped.sheet,
    headerRow: mapped.headerRow,
    mapping: mapped.mapping,
    amountMode: choices.amountMode,
    dateOrder: choices.dateOrder,
    decimal: choices.decimal,
    defaultAccountId: mapped.defaultAccountId,
    defaultIncomeCategoryId: mapped.defaultIncomeCategoryId,
    defaultExpenseCategoryId: mapped.defaultExpenseCategoryId,
    unknownAccountsToDefault: choices.unknownAccountsToDefault,
    createMissing: choices.createMissing,
    includeDuplicates: choices.includeDuplicates,
    includeAllDuplicates: choices.includeAllDuplicates,
  };
}

/**
 * The problems a preview row shows. While the amount column's meaning is still to be chosen, no row can have a kind,
 * so every row reports its amount as missing although the file has it; that says nothing about the row until the
 * choice is made, and the screen asks for the choice above the table.
 */
export function shownProblems(row: Pick<ImportPreviewRow, "problems">, amountModeOpen: boolean): string[] {
  return amountModeOpen ? row.problems.filter((problem) => problem !== "import_row_missing_amount") : row.problems;
}

export function toggleRow(rows: readonly number[], row: number, include: boolean): number[] {
  const without = rows.filter((candidate) => candidate !== row);
  return include ? [...without, row] : without;
}

export interface ProgressReading {
  stage: ProgressStage | null;
  percent: number | null;
  done: number;
  total: number;
}

/**
 * A reply belongs to the panel only while it is active and of the panel's kind. The counts are read one by one on
 * the other side, so done may run ahead of total: the percentage is capped rather than trusted.
 */
export function readProgress(view: ProgressView | undefined, kind: ProgressKind): ProgressReading {
  const ours = view !== undefined && view.active && view.kind === kind;
  const stage = ours ? view.stage : null;
  const done = ours ? view.done : 0;
  const total = ours ? view.total : 0;
  const percent = stage === "writing" && total > 0 ? Math.min(100, Math.floor((done * 100) / total)) : null;
  return { stage, percent, done, total };
}

export function progressHeadlineKey(stage: ProgressStage | null, kind: ProgressKind): string {
  if (stage === null) return "import.progressStarting";
  if (stage === "writing" && kind === "undo") return "import.progressUndoing";
  const keys: Record<ProgressStage, string> = {
    reading: "import.progressReading",
    backup: "import.progressBackup",
    writing: "import.progressWriting",
  };
  return keys[stage];
}
