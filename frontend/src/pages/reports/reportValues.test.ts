// Period ranges, the percent display and the chart arithmetic of the reports page, checked on the values they give.
import { describe, expect, it } from "vitest";
import type { ReportChart } from "../../bridge/api_reports";
import {
  barScale,
  lineGeometry,
  percentDisplay,
  periodRange,
  progressBar,
  rangeReversed,
  shareItems,
  type PeriodChoice,
} from "./reportValues";

const noCustom = { from: "", to: "" };

describe("period ranges", () => {
  it.each<[PeriodChoice, string, string | null, string | null]>([
    ["today", "2026-03-15", "2026-03-15", "2026-03-15"],
    // 15 March 2026 is a Sunday: its week began the Monday six days earlier.
    ["week", "2026-03-15", "2026-03-09", "2026-03-15"],
    ["week", "2026-03-16", "2026-03-16", "2026-03-22"],
    ["week", "2026-01-01", "2025-12-29", "2026-01-04"],
    ["month", "2024-02-10", "2024-02-01", "2024-02-29"],
    ["lastMonth", "2026-01-20", "2025-12-01", "2025-12-31"],
    ["lastMonth", "2026-03-31", "2026-02-01", "2026-02-28"],
    ["year", "2026-07-04", "2026-01-01", "2026-12-31"],
    ["lastYear", "2026-07-04", "2025-01-01", "2025-12-31"],
    ["all", "2026-07-04", null, null],
  ])("%s on %s runs from %s to %s", (choice, today, from, to) => {
    expect(periodRange(choice, today, noCustom)).toEqual({ from, to });
  });

  it("takes the custom fields as they are, an empty one as an open end", () => {
    expect(periodRange("custom", "2026-03-15", { from: "", to: "2026-02-01" })).toEqual({ from: null, to: "2026-02-01" });
    expect(periodRange("custom", "2026-03-15", { from: "2026-01-01", to: "" })).toEqual({ from: "2026-01-01", to: null });
  });

  it.each([
    [{ from: "2026-03-01", to: "2026-02-28" }, true],
    [{ from: "2026-03-01", to: "2026-03-01" }, false],
    [{ from: null, to: "2026-02-28" }, false],
    [{ from: "2026-03-01", to: null }, false],
  ])("a range %o is reversed: %s", (range, reversed) => {
    expect(rangeReversed(range)).toBe(reversed);
  });
});

describe("percent display", () => {
  it.each([
    ["205", "%20,5"],
    ["-1205", "%-120,5"],
    ["-5", "%-0,5"],
    ["0", "%0,0"],
    ["1050", "%105,0"],
    ["1000", "%100,0"],
    ["9223372036854775807", "%922337203685477580,7"],
  ])("%s tenths show as %s", (value, text) => {
    expect(percentDisplay(value)).toBe(text);
  });
});

const chart = (kind: ReportChart["kind"], labels: string[], ...values: string[][]): ReportChart => ({
  kind,
  title: "Grafik",
  labels,
  series: values.map((list, i) => ({ name: `S${i}`, tone: "neutral", values: list })),
});

describe("share items", () => {
  it("merges everything after the eighth item into one with the exact sum, shares of the whole", () => {
    const labels = Array.from({ length: 12 }, (_, i) => `K${i + 1}`);
    // Beyond 2^53: a floating-point sum would lose the last digits.
    const big = "9007199254740993";
    const values = ["400", "300", "100", "100", "50", "25", "15", "10", big, big, "1", "2"];
    const items = shareItems(chart("share", labels, values));
    expect(items).toHaveLength(9);
    expect(items.slice(0, 8).map((item) => item.label)).toEqual(labels.slice(0, 8));
    expect(items[8].merged).toBe(4);
    expect(items[8].value).toBe(18014398509481989n);
  });

  it("gives each item the floor of value × 1000 over the sum, and no share when the sum is not above zero", () => {
    const items = shareItems(chart("share", ["a", "b", "c"], ["1", "1", "1"]));
    expect(items.map((item) => item.share)).toEqual([333n, 333n, 333n]);
    expect(items.every((item) => item.length >= 1)).toBe(true);
    expect(shareItems(chart("share", ["a", "b"], ["0", "0"])).map((item) => item.share)).toEqual([null, null]);
    expect(shareItems(chart("share", ["a", "b"], ["5", "-5"])).map((item) => item.share)).toEqual([null, null]);
  });

  it("draws nothing without a series and counts a missing value as zero", () => {
    expect(shareItems({ kind: "share", title: "x", labels: ["a"], series: [] })).toEqual([]);
    const items = shareItems(chart("share", ["a", "b"], ["7"]));
    expect(items.map((item) => item.value)).toEqual([7n, 0n]);
  });
});

describe("bars, line and progress geometry", () => {
  it("scales bars to the largest value of all series, at least 1, and keeps a bar above zero visible", () => {
    const scale = barScale(chart("bars", ["a", "b"], ["100000", "-20"], ["200", "1"]));
    expect(scale.top).toBe(100000n);
    expect(scale.height("100000")).toBe(100);
    expect(scale.height("-20")).toBe(0);
    expect(scale.height("1")).toBe(1.5);
    expect(barScale(chart("bars", ["a"], ["0"])).top).toBe(1n);
  });

  it("spreads line points over the area with a range that takes in zero", () => {
    const geometry = lineGeometry(chart("line", ["a", "b", "c"], ["-100", "0", "300"]))!;
    expect(geometry.points.map((point) => point.x)).toEqual([12, 360, 708]);
    expect(geometry.points[0].y).toBe(188);
    expect(geometry.points[2].y).toBe(12);
    expect(geometry.zeroY).toBe(12 + (1 - 100 / 400) * 176);
    expect([geometry.lowest, geometry.highest]).toEqual([-100n, 300n]);
  });

  it("puts a single point in the middle, shows every d-th label and the last, and survives an empty series", () => {
    expect(lineGeometry(chart("line", ["a"], ["5"]))!.points[0].x).toBe(360);
    const labels = Array.from({ length: 20 }, (_, i) => `M${i}`);
    expect(lineGeometry(chart("line", labels, []))!.shownLabels).toEqual([0, 3, 6, 9, 12, 15, 18, 19]);
    const empty = lineGeometry(chart("line", [], []))!;
    expect(empty.points).toEqual([]);
    expect(empty.lowest).toBeNull();
  });

  it.each([
    ["1050", 100, true],
    ["1000", 100, false],
    ["455", 45.5, false],
    ["-30", 0, false],
  ])("a progress value of %s draws %s %% (over: %s)", (value, length, over) => {
    expect(progressBar(value)).toEqual({ length, over });
  });
});
