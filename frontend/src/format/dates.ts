// Date texts of replies and arguments: strict parsing, Turkish display forms, the client's today and relative due texts.

const DATE_RE = /^(\d{4})-(\d{2})-(\d{2})$/;
const LOCALE = "tr-TR";

function pad(value: number, width: number): string {
  return String(value).padStart(width, "0");
}

/** A date text as UTC midnight; throws for anything that is not a real calendar day. */
export function parseDateText(text: string): Date {
  const match = DATE_RE.exec(text);
  if (match) {
    const year = Number(match[1]);
    const month = Number(match[2]);
    const day = Number(match[3]);
    const date = new Date(0);
    date.setUTCFullYear(year, month - 1, day);
    date.setUTCHours(0, 0, 0, 0);
    if (date.getUTCFullYear() === year && date.getUTCMonth() === month - 1 && date.getUTCDate() === day) return date;
  }
  throw new Error(`Geçersiz tarih: ${text}`);
}

function dateTextOfLocal(moment: Date): string {
  return `${pad(moment.getFullYear(), 4)}-${pad(moment.getMonth() + 1, 2)}-${pad(moment.getDate(), 2)}`;
}

/** The local calendar date of the moment (default now), never the UTC one. */
export function todayLocal(moment: Date = new Date()): string {
  return dateTextOfLocal(moment);
}

const shortFormat = new Intl.DateTimeFormat(LOCALE, { day: "2-digit", month: "2-digit", year: "numeric", timeZone: "UTC" });
const monthFormat = new Intl.DateTimeFormat(LOCALE, { month: "long", year: "numeric", timeZone: "UTC" });
const dayLongFormat = new Intl.DateTimeFormat(LOCALE, { day: "numeric", month: "long", weekday: "long", timeZone: "UTC" });

export function formatDate(text: string): string {
  return shortFormat.format(parseDateText(text));
}

export function formatMonth(text: string): string {
  return monthFormat.format(parseDateText(text));
}

/** The weekday, then day and long month name: "Pazartesi, 5 Ocak". */
export function formatWeekdayDay(text: string): string {
  const parts = dayLongFormat.formatToParts(parseDateText(text));
  const pick = (type: string) => parts.find((part) => part.type === type)?.value ?? "";
  return `${pick("weekday")}, ${pick("day")} ${pick("month")}`;
}

/** A timestamp text in the computer's local time: day, month, year, hour and minute. */
export function formatDateTime(text: string): string {
  const moment = new Date(text);
  if (text.trim() === "" || Number.isNaN(moment.getTime())) throw new Error(`Geçersiz zaman: ${text}`);
  const date = `${pad(moment.getDate(), 2)}.${pad(moment.getMonth() + 1, 2)}.${pad(moment.getFullYear(), 4)}`;
  return `${date} ${pad(moment.getHours(), 2)}:${pad(moment.getMinutes(), 2)}`;
}

/** The date that lies the given number of days before the date. */
export function shiftDays(text: string, days: number): string {
  const base = parseDateText(text);
  const local = new Date(base.getUTCFullYear(), base.getUTCMonth(), base.getUTCDate() - days);
  return dateTextOfLocal(local);
}

/** First and last day of the month that lies the given number of months from the date's month. */
export function monthRange(text: string, offset: number): { from: string; to: string } {
  const base = parseDateText(text);
  const first = new Date(base.getUTCFullYear(), base.getUTCMonth() + offset, 1);
  const last = new Date(first.getFullYear(), first.getMonth() + 1, 0);
  return { from: dateTextOfLocal(first), to: dateTextOfLocal(last) };
}

export function daysText(days: number): string {
  if (days === 0) return "Bugün";
  if (days === 1) return "Yarın";
  if (days > 0) return `${days} gün kaldı`;
  return `${Math.abs(days)} gün gecikti`;
}

export function dueText(dueDate: string | null, daysLeft: number | null): string {
  if (dueDate === null) return "Vadesiz";
  const base = `Vade ${formatDate(dueDate)}`;
  return daysLeft === null ? base : `${base} · ${daysText(daysLeft)}`;
}
