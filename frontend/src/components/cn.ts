// Joins class names, skipping the empty ones. Where two utilities set the same property (a variant's text colour
// and a screen's own, two paddings), the later one is kept and the earlier dropped: in the style sheet both would
// stand, and the one that happened to be generated last would win regardless of the order written here.
import { twMerge, type ClassNameValue } from "tailwind-merge";

export function cn(...parts: ClassNameValue[]): string {
  return twMerge(...parts);
}
