// Date texts: strict parsing, Turkish display forms, the local today and due texts.
import { describe, expect, it } from "vitest";
import {
  daysText,
  dueText,
  formatDate,
  formatDateTime,
  formatMonth,
  formatWeekdayDay,
  monthRange,
  shiftDays,
  todayLocal,
} from "./dates";

describe("formatDate and its relatives", () => {
  it.each([
    ["2024-02-29", "29.02.2024"],
    ["2026-11-26", "26.11.2026"],
    ["1900-01-01", "01.01.1900"],
    ["2999-12-31", "31.12.2999"],
  ])("%s is shown as %s", (text, shown) => {
    expect(formatDate(text)).toBe(shown);
  });

  it.each(["2026-02-29", "2026-02-30", "2026-04-31", "2026-13-01", "2026-00-10", "2026-1-05", "26-11-2026", "2026/11/26", ""])(
    "rejects %j",
    (text) => {
      expect(() => formatDate(text)).toThrow(`Geçersiz tarih: ${text}`);
    },
  );

  it("names the month in Turkish", () => {
    expect(formatMonth("2026-11-26")).toBe("Kasım 2026");
  });

  it.each([
    ["2026-01-05", "Pazartesi, 5 Ocak"],
    ["2026-11-26", "Perşembe, 26 Kasım"],
    ["2024-02-29", "Perşembe, 29 Şubat"],
    ["2026-08-30", "Pazar, 30 Ağustos"],
  ])("names the day %s as %s, weekday first", (text, shown) => {
    expect(formatWeekdayDay(text)).toBe(shown);
  });

  it("shows a timestamp in local time and refuses an unreadable one", () => {
    const local = new Date(2026, 10, 26, 14, 5);
    expect(formatDateTime(local.toISOString())).toBe("26.11.2026 14:05");
    expect(() => formatDateTime("dün öğlen")).toThrow("Geçersiz zaman: dün öğlen");
  });
});

describe("todayLocal", () => {
  it.each([
    [new Date(2026, 0, 5, 23, 59, 50), "2026-01-05"],
    [new Date(2026, 11, 31, 0, 0, 1), "2026-12-31"],
  ])("takes the local calendar fields of %s", (moment, expected) => {
    expect(todayLocal(moment)).toBe(expected);
  });

  it("pads a year below 1000 to four digits", () => {
    const moment = new Date(2000, 2, 7);
    moment.setFullYear(987);
    expect(todayLocal(moment)).toBe("0987-03-07");
  });
});

describe("date arithmetic", () => {
  it.each([
    ["2026-03-01", 1, "2026-02-28"],
    ["2024-03-01", 1, "2024-02-29"],
    ["2026-01-01", 1, "2025-12-31"],
    ["2026-05-10", -3, "2026-05-13"],
  ])("shiftDays(%s, %d) is %s", (text, days, expected) => {
    expect(shiftDays(text, days)).toBe(expected);
  });

  it.each([
    ["2026-03-31", 0, "2026-03-01", "2026-03-31"],
    ["2026-03-31", -1, "2026-02-01", "2026-02-28"],
    ["2024-03-15", -1, "2024-02-01", "2024-02-29"],
    ["2026-01-15", -1, "2025-12-01", "2025-12-31"],
    ["2026-12-15", 1, "2027-01-01", "2027-01-31"],
  ])("monthRange(%s, %d) is %s to %s", (text, offset, from, to) => {
    expect(monthRange(text, offset)).toEqual({ from, to });
  });
});

describe("daysText and dueText", () => {
  it.each([
    [0, "Bugün"],
    [1, "Yarın"],
    [5, "5 gün kaldı"],
    [-3, "3 gün gecikti"],
  ])("%d days reads %s", (days, text) => {
    expect(daysText(days)).toBe(text);
  });

  it.each([
    [null, null, "Vadesiz"],
    ["2026-11-26", null, "Vade 26.11.2026"],
    ["2026-11-26", 1, "Vade 26.11.2026 · Yarın"],
    ["2026-11-20", -6, "Vade 20.11.2026 · 6 gün gecikti"],
  ] as const)("due %s with %s days reads %s", (due, days, text) => {
    expect(dueText(due, days)).toBe(text);
  });
});
