// Typed calls and reply shapes of the import screen: picking a file, its columns, the preview, the run and its
// progress, past imports with their undo, and the template workbooks.
import { todayLocal } from "../format/dates";
import { callCommand } from "./call";

export type ImportFileKind = "xlsx" | "xls" | "csv";

export interface ImportSheet {
  /** Empty for delimited text, which has a single sheet. */
  name: string;
  rows: number;
}

export interface PickedImportFile {
  path: string;
  name: string;
  kind: ImportFileKind;
  sheets: ImportSheet[];
  /** The date of the newest standing import of the same content into this book. */
  alreadyImportedOn: string | null;
}

export const IMPORT_FIELDS = [
  "date",
  "income",
  "expense",
  "amount",
  "kind",
  "description",
  "category",
  "subcategory",
  "account",
  "party",
  "activity",
  "currency",
  "rate",
] as const;

export type ImportField = (typeof IMPORT_FIELDS)[number];

export interface ImportColumn {
  index: number;
  header: string;
  /** A field name as the back end proposes it; a remembered mapping may carry any text. */
  suggestion: string | null;
  ambiguous: boolean;
  samples: string[];
}

export interface ImportColumns {
  headerRow: number;
  columns: ImportColumn[];
  dataRows: number;
  remembered: boolean;
}

export type AmountMode = "signed" | "income" | "expense";
export type DateOrder = "DMY" | "MDY";
export type DecimalMark = "," | ".";

/** The part of the spec settled by the column step. */
export interface MappedImport {
  path: string;
  sheet: string | null;
  headerRow: number;
  mapping: Array<string | null>;
  defaultAccountId: number | null;
  defaultIncomeCategoryId: number | null;
  defaultExpenseCategoryId: number | null;
}

/** The choices of the preview step. */
export interface PreviewChoices {
  amountMode: AmountMode | null;
  dateOrder: DateOrder | null;
  decimal: DecimalMark | null;
  unknownAccountsToDefault: boolean;
  createMissing: boolean;
  includeDuplicates: number[];
  includeAllDuplicates: boolean;
}

export type ImportSpec = MappedImport & PreviewChoices;

export type ImportRowStatus = "ready" | "error" | "duplicate";

export interface ImportPreviewRow {
  row: number;
  status: ImportRowStatus;
  problems: string[];
  date: string | null;
  income: boolean | null;
  amount: string | null;
  description: string;
  category: string;
  account: string;
  party: string;
  included: boolean;
  repeated: boolean;
}

export interface ImportNeeds {
  dateOrder: boolean;
  decimal: boolean;
  amountMode: boolean;
}

export interface ImportPreview {
  currency: string;
  needs: ImportNeeds;
  dateOrder: string | null;
  decimal: string | null;
  totalRows: number;
  emptyRows: number;
  readyRows: number;
  errorRows: number;
  duplicateRows: number;
  importRows: number;
  incomeTotal: string;
  expenseTotal: string;
  newCategories: string[];
  newParties: string[];
  unknownAccounts: string[];
  rows: ImportPreviewRow[];
  canImport: boolean;
}

export interface ImportRunResult {
  batchId: number;
  imported: number;
  incomeTotal: string;
  expenseTotal: string;
  skippedErrors: number;
  skippedDuplicates: number;
  backupFile: string;
}

export interface ImportBatch {
  id: number;
  fileName: string;
  sheet: string | null;
  date: string;
  rows: number;
  incomeTotal: string;
  expenseTotal: string;
  undone: boolean;
}

export interface ImportUndoResult {
  removed: number;
  keptEdited: number;
  keptLinked: number;
  alreadyCancelled: number;
}

export type ProgressKind = "import" | "undo";
export type ProgressStage = "reading" | "backup" | "writing";

export interface ProgressView {
  active: boolean;
  kind: ProgressKind | null;
  stage: ProgressStage | null;
  done: number;
  total: number;
  /** The automatic backup is writing a backup now, holding the database meanwhile. */
  autoBackup: boolean;
}

/** The reply as the screens read it: a reply from before the automatic backup was told counts as none running. */
export function readProgressView(reply: ProgressView): ProgressView {
  return { ...reply, autoBackup: reply.autoBackup === true };
}

export const TEMPLATE_KINDS = ["general", "personal", "farmer", "business", "ecommerce", "freelancer"] as const;
export type TemplateKind = (typeof TEMPLATE_KINDS)[number];

export const importKeys = {
  imports: (bookId: number) => ["imports", bookId] as const,
  columns: (bookId: number, path: string, sheet: string | null) => ["import-columns", bookId, path, sheet] as const,
  preview: (bookId: number, spec: ImportSpec) => ["import-preview", bookId, spec] as const,
  progress: (kind: ProgressKind) => ["progress", kind] as const,
};

export const importApi = {
  pickImportFile: (bookId: number, title: string, filterName: string): Promise<PickedImportFile | null> =>
    callCommand("pick_import_file", { bookId, title, filterName }),
  getImportColumns: (bookId: number, path: string, sheet: string | null): Promise<ImportColumns> =>
    callCommand("get_import_columns", { bookId, path, sheet, headerRow: null }),
  previewImport: (bookId: number, spec: ImportSpec): Promise<ImportPreview> =>
    callCommand("preview_import", { bookId, spec }),
  runImport: (bookId: number, spec: ImportSpec, today: string = todayLocal()): Promise<ImportRunResult> =>
    callCommand("run_import", { bookId, spec, today }),
  getProgress: async (): Promise<ProgressView> => readProgressView(await callCommand<ProgressView>("get_progress", {})),
  listImports: (bookId: number): Promise<ImportBatch[]> => callCommand("list_imports", { bookId }),
  previewImportUndo: (bookId: number, batchId: number): Promise<ImportUndoResult> =>
    callCommand("preview_import_undo", { bookId, batchId }),
  undoImport: (bookId: number, batchId: number): Promise<ImportUndoResult> =>
    callCommand("undo_import", { bookId, batchId }),
  /** The saved file's path, or null when the save dialog was cancelled. */
  saveImportTemplate: (
    kind: TemplateKind,
    withSamples: boolean,
    dialogTitle: string,
    today: string = todayLocal(),
  ): Promise<string | null> => callCommand("save_import_template", { kind, withSamples, today, dialogTitle }),
};
