// What a test reads off the screen: an element's text with the no-break spaces of money made plain, the list row
// that names a record, and a date as the screens write it.
import { screen } from "@testing-library/react";

export function screenText(element: Element | null): string {
  return (element?.textContent ?? "").replace(/\u00a0/g, " ");
}

/** The list row whose name stands in a span of its own. */
export function rowNamed(name: string): HTMLElement {
  return screen.getByText(name, { selector: "span" }).closest("li") as HTMLElement;
}

/** A yyyy-mm-dd date written day first with dots, worked out here rather than by the formatting under test. */
export function dotted(date: string): string {
  return `${date.slice(8, 10)}.${date.slice(5, 7)}.${date.slice(0, 4)}`;
}
