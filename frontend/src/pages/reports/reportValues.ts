// The arithmetic of the reports page: period ranges, the percent display, and the geometry of the four chart kinds.
// Amounts stay integers (BigInt) wherever they are shown or added; numbers are used only for lengths on screen.
import { formatDate, monthRange, parseDateText, shiftDays } from "../../format/dates";
import { formatMoney } from "../../format/money";
import type { ReportCell, ReportChart, ReportSeries } from "../../bridge/api_reports";

export type PeriodChoice = "today" | "week" | "month" | "lastMonth" | "year" | "lastYear" | "all" | "custom";

export const PERIOD_CHOICES: ReadonlyArray<{ value: PeriodChoice; labelKey: string }> = [
  { value: "today", labelKey: "reports.periodToday" },
  { value: "week", labelKey: "reports.periodWeek" },
  { value: "month", labelKey: "reports.periodMonth" },
  { value: "lastMonth", labelKey: "reports.periodLastMonth" },
  { value: "year", labelKey: "reports.periodYear" },
  { value: "lastYear", labelKey: "reports.periodLastYear" },
  { value: "all", labelKey: "reports.periodAll" },
  { value: "custom", labelKey: "reports.periodCustom" },
];

export interface DateRange {
  from: string | null;
  to: string | null;
}

/** The range of a period choice on the given local day; the custom fields give theirs, an empty field an open end. */
export function periodRange(choice: PeriodChoice, today: string, custom: { from: string; to: string }): DateRange {
  const year = today.slice(0, 4);
  switch (choice) {
    case "today":
      return { from: today, to: today };
    case "week": {
      // The weekday of the calendar date itself: read as UTC so no time zone moves it.
      const weekday = parseDateText(today).getUTCDay();
      const monday = shiftDays(today, weekday === 0 ? 6 : weekday - 1);
      return { from: monday, to: shiftDays(monday, -6) };
    }
    case "month":
      return monthRange(today, 0);
    case "lastMonth":
      return monthRange(today, -1);
    case "year":
      return { from: `${year}-01-01`, to: `${year}-12-31` };
    case "lastYear": {
      const previous = String(Number(year) - 1).padStart(4, "0");
      return { from: `${previous}-01-01`, to: `${previous}-12-31` };
    }
    case "all":
      return { from: null, to: null };
    case "custom":
      return { from: custom.from === "" ? null : custom.from, to: custom.to === "" ? null : custom.to };
  }
}

/** Both ends set and the end before the start; date texts compare like the dates they name. */
export function rangeReversed(range: DateRange): boolean {
  return range.from !== null && range.to !== null && range.to < range.from;
}

const INTEGER_RE = /^-?\d+$/;

/** A value of the document as an integer; anything that is not one counts as 0, as a missing value does. */
export function integerOf(value: string | undefined): bigint {
  return value !== undefined && INTEGER_RE.test(value) ? BigInt(value) : 0n;
}

/** Tenths of a percent as "%20,5"; the whole part is truncated toward zero and carries the minus sign. */
export function percentDisplay(value: string): string {
  const v = integerOf(value);
  const magnitude = v < 0n ? -v : v;
  return `%${v < 0n ? "-" : ""}${magnitude / 10n},${magnitude % 10n}`;
}

export function moneyDisplay(minor: bigint | string, currency: string): string {
  return formatMoney({ minor: typeof minor === "bigint" ? minor.toString() : String(integerOf(minor)), currency });
}

/** A cell's text by its own kind. */
export function cellDisplay(cell: ReportCell, currency: string): string {
  switch (cell.t) {
    case "empty":
      return "";
    case "money":
      return moneyDisplay(cell.v, currency);
    case "percent":
      return percentDisplay(cell.v);
    case "date":
      try {
        return formatDate(cell.v);
      } catch {
        return cell.v;
      }
    default:
      return cell.v;
  }
}

/** The amount display of a chart value: money, or percent for a progress chart. */
export function chartValueDisplay(chart: ReportChart, value: string, currency: string): string {
  return chart.kind === "progress" ? percentDisplay(value) : moneyDisplay(value, currency);
}

export function seriesValue(series: ReportSeries, index: number): string {
  const value = series.values[index];
  return value !== undefined && INTEGER_RE.test(value) ? value : "0";
}

function maxOf(values: bigint[]): bigint | null {
  return values.reduce<bigint | null>((best, value) => (best === null || value > best ? value : best), null);
}

function minOf(values: bigint[]): bigint | null {
  return values.reduce<bigint | null>((best, value) => (best === null || value < best ? value : best), null);
}

/** Bars: the scale top (the largest value of all series, at least 1) and each bar's height in percent. */
export function barScale(chart: ReportChart): { top: bigint; height: (value: string) => number } {
  const all = chart.series.flatMap((series) => chart.labels.map((_, i) => integerOf(seriesValue(series, i))));
  const largest = maxOf(all);
  const top = largest !== null && largest > 1n ? largest : 1n;
  return {
    top,
    height: (value) => {
      const v = integerOf(value);
      if (v <= 0n) return 0;
      return Math.max(1.5, Math.min(100, (Number(v) / Number(top)) * 100));
    },
  };
}

export const SHARE_ROWS = 8;

export interface ShareItem {
  label: string;
  value: bigint;
  merged: number;
  /** Bar length in percent of the row. */
  length: number;
  /** Tenths of a percent of the sum of all values, or null when that sum is not above zero. */
  share: bigint | null;
}

function floorDiv(a: bigint, b: bigint): bigint {
  const q = a / b;
  return (a % b !== 0n && (a < 0n) !== (b < 0n)) ? q - 1n : q;
}

/** Share: the first series' first eight items as they are, the rest merged into one item with their exact sum. */
export function shareItems(chart: ReportChart): ShareItem[] {
  const series = chart.series[0];
  if (!series) return [];
  const items = chart.labels.map((label, i) => ({ label, value: integerOf(seriesValue(series, i)), merged: 0 }));
  const drawn = items.slice(0, SHARE_ROWS);
  const rest = items.slice(SHARE_ROWS);
  if (rest.length > 0) {
    drawn.push({ label: "", value: rest.reduce((sum, item) => sum + item.value, 0n), merged: rest.length });
  }
  const sum = items.reduce((total, item) => total + item.value, 0n);
  const largest = maxOf(drawn.map((item) => item.value));
  const scale = largest !== null && largest > 1n ? largest : 1n;
  return drawn.map((item) => ({
    ...item,
    length: Math.max(1, Math.min(100, (Number(item.value) / Number(scale)) * 100)),
    share: sum > 0n ? floorDiv(item.value * 1000n, sum) : null,
  }));
}

export const LINE_WIDTH = 720;
export const LINE_HEIGHT = 200;

export interface LinePoint {
  x: number;
  y: number;
  label: string;
  value: string;
}

export interface LineGeometry {
  points: LinePoint[];
  zeroY: number;
  /** The lowest and highest value for the caption; null when the series holds no value. */
  lowest: bigint | null;
  highest: bigint | null;
  /** Indexes of the labels shown under the drawing. */
  shownLabels: number[];
}

/** Line: the first series on a 720 × 200 area whose value range always takes in zero. */
export function lineGeometry(chart: ReportChart): LineGeometry | null {
  const series = chart.series[0];
  if (!series) return null;
  const n = chart.labels.length;
  const values = chart.labels.map((_, i) => integerOf(seriesValue(series, i)));
  const lowest = minOf(values);
  const highest = maxOf(values);
  const low = Math.min(0, lowest === null ? 0 : Number(lowest));
  const high = Math.max(0, highest === null ? 0 : Number(highest), low + 1);
  const yOf = (value: number) => 12 + (1 - (value - low) / (high - low)) * 176;
  const points = values.map((value, i) => ({
    x: n === 1 ? 360 : 12 + (i * 696) / (n - 1),
    y: yOf(Number(value)),
    label: chart.labels[i] ?? "",
    value: value.toString(),
  }));
  const step = Math.max(1, Math.ceil(n / 8));
  const shownLabels = chart.labels.map((_, i) => i).filter((i) => i % step === 0 || i === n - 1);
  return { points, zeroY: yOf(0), lowest, highest, shownLabels };
}

/** Progress: the bar's length in percent of the row (at most 100) and whether the value is past 100 %. */
export function progressBar(value: string): { length: number; over: boolean } {
  const v = integerOf(value);
  return { length: Math.max(0, Math.min(100, Number(v) / 10)), over: v > 1000n };
}
