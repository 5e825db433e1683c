// What a test reads off the screen: an element's text with the no-break spaces of money made plain.
export function screenText(element: Element | null): string {
  return (element?.textContent ?? "").replace(/\u00a0/g, " ");
}
