// Counts and percentages in Turkish notation.

const countFormat = new Intl.NumberFormat("tr-TR", { maximumFractionDigits: 0 });

export function formatCount(value: number | bigint): string {
  return countFormat.format(value);
}

/** Turkish writes the percent sign before the number ("%45"); the value is a text the system already formatted. */
export function percentText(value: string): string {
  return `%${value}`;
}
