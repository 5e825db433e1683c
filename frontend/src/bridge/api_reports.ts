// Typed calls and reply shapes of the reports screen: the catalogue, one report document, its export and today's rate.
import { todayLocal } from "../format/dates";
import { callCommand } from "./call";
import { clientError } from "./errors";

export type ReportGroup = "general" | "credit" | "plan" | "work" | "assets";
export type ReportPicker = "account" | "card" | "party";

export interface ReportCatalogEntry {
  kind: string;
  title: string;
  description: string;
  group: ReportGroup;
  period: boolean;
  picker: ReportPicker | null;
}

export interface ReportRequest {
  kind: string;
  from: string | null;
  to: string | null;
  accountId: number | null;
  partyId: number | null;
  today: string;
}

export type CellKind = "empty" | "text" | "money" | "date" | "number" | "percent";
export type ColumnKind = Exclude<CellKind, "empty">;
export type ChartKind = "bars" | "share" | "line" | "progress";
export type SeriesTone = "income" | "expense" | "neutral";

/** Every value is a string: money in minor units, percent in tenths of a percent, dates as date texts. */
export interface ReportCell {
  t: CellKind;
  v: string;
}

export interface ReportStat {
  label: string;
  value: ReportCell;
  tone: string | null;
  hint: string | null;
}

export interface ReportSeries {
  name: string;
  tone: SeriesTone;
  values: string[];
}

export interface ReportChart {
  kind: ChartKind;
  title: string;
  labels: string[];
  series: ReportSeries[];
}

export interface ReportColumn {
  label: string;
  kind: ColumnKind;
}

export interface ReportTable {
  title: string | null;
  columns: ReportColumn[];
  rows: ReportCell[][];
  total: ReportCell[] | null;
  rowCount: number;
  note: string | null;
}

export interface ReportView {
  kind: string;
  title: string;
  period: string;
  subject: string | null;
  currency: string;
  generatedOn: string;
  stats: ReportStat[];
  charts: ReportChart[];
  tables: ReportTable[];
  notes: string[];
}

export type ExportFormat = "xlsx" | "csv" | "pdf";
export const EXPORT_FORMATS: readonly ExportFormat[] = ["xlsx", "csv", "pdf"];

export const reportKeys = {
  catalogue: (bookId: number) => ["reports", bookId] as const,
  /** Every cached report of a book starts with this prefix. */
  reportsOf: (bookId: number) => ["report", bookId] as const,
  report: (bookId: number, request: ReportRequest) => ["report", bookId, request] as const,
};

function isObject(value: unknown): value is Record<string, unknown> {
  return value !== null && typeof value === "object" && !Array.isArray(value);
}

const VIEW_LISTS = ["stats", "charts", "tables", "notes"] as const;

// The page maps over every list of the document; a reply of another form is refused rather than drawn half.
function isReportView(value: unknown): value is ReportView {
  return (
    isObject(value) &&
    typeof value.title === "string" &&
    typeof value.currency === "string" &&
    typeof value.generatedOn === "string" &&
    VIEW_LISTS.every((key) => Array.isArray(value[key]))
  );
}

export const reportsApi = {
  listReports: async (bookId: number): Promise<ReportCatalogEntry[]> => {
    const reply = await callCommand("list_reports", { bookId });
    if (!Array.isArray(reply)) throw clientError("invalid_response");
    return reply as ReportCatalogEntry[];
  },
  getReport: async (bookId: number, request: ReportRequest): Promise<ReportView> => {
    const reply = await callCommand("get_report", { bookId, request });
    if (!isReportView(reply)) throw clientError("invalid_response");
    return reply;
  },
  /** The saved file's path, or null when the user cancelled the dialog. */
  exportReport: async (bookId: number, request: ReportRequest, format: ExportFormat, dialogTitle: string) => {
    const reply = await callCommand("export_report", { bookId, request, format, dialogTitle });
    if (reply !== null && typeof reply !== "string") throw clientError("invalid_response");
    return reply;
  },
  setCurrencyRate: (bookId: number, currency: string, rate: string, today: string = todayLocal()): Promise<unknown> =>
    callCommand("set_currency_rate", { bookId, currency, rate, today }),
};
