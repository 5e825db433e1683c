// Money display from minor-unit decimal texts: the amount never passes through a floating-point number.

export interface Money {
  minor: string;
  currency: string;
}

interface CurrencyFacts {
  digits: number;
  symbol: string;
  decimal: string;
  group: string;
}

const MINOR_RE = /^-?\d+$/;
const factsCache = new Map<string, CurrencyFacts>();

function currencyFacts(locale: string, currency: string): CurrencyFacts {
  const cacheKey = `${locale}|${currency}`;
  const cached = factsCache.get(cacheKey);
  if (cached) return cached;
  let digits = 2;
  let symbol = currency;
  try {
    const format = new Intl.NumberFormat(locale, { style: "currency", currency, currencyDisplay: "narrowSymbol" });
    digits = format.resolvedOptions().maximumFractionDigits ?? 2;
    symbol = format.formatToParts(0).find((part) => part.type === "currency")?.value ?? currency;
  } catch {
    // A code the locale data does not know keeps two digits and shows itself as the symbol.
  }
  const numberParts = new Intl.NumberFormat(locale, { useGrouping: true }).formatToParts(
    1234567.5,
  );
  const decimal = numberParts.find((part) => part.type === "decimal")?.value ?? ",";
  const group = numberParts.find((part) => part.type === "group")?.value ?? ".";
  const facts = { digits, symbol, decimal, group };
  factsCache.set(cacheKey, facts);
  return facts;
}

export function currencySymbol(currency: string, locale = "tr-TR"): string {
  return currencyFacts(locale, currency).symbol;
}

function groupDigits(digits: string, separator: string): string {
  // Plain string work on the digits: exact for any length, unlike a number conversion.
  let out = "";
  for (let i = 0; i < digits.length; i++) {
    if (i > 0 && (digits.length - i) % 3 === 0) out += separator;
    out += digits[i];
  }
  return out;
}

export interface FormatMoneyOptions {
  locale?: string;
  sign?: "always" | "auto";
}

const MINUS = "\u2212";
const NBSP = "\u00a0";

export function formatMoney(money: Money, options: FormatMoneyOptions = {}): string {
  const { minor, currency } = money;
  if (typeof minor !== "string" || !MINOR_RE.test(minor)) throw new Error(`Geçersiz tutar: ${String(minor)}`);
  const facts = currencyFacts(options.locale ?? "tr-TR", currency);
  const negative = minor.startsWith("-");
  let digits = (negative ? minor.slice(1) : minor).replace(/^0+/, "");
  const isZero = digits === "";
  digits = digits.padStart(facts.digits + 1, "0");
  const integerPart = digits.slice(0, digits.length - facts.digits);
  const fraction = facts.digits > 0 ? digits.slice(digits.length - facts.digits) : "";
  let sign = "";
  if (!isZero) {
    if (negative) sign = MINUS;
    else if (options.sign === "always") sign = "+";
  }
  const number = groupDigits(integerPart, facts.group) + (facts.digits > 0 ? facts.decimal + fraction : "");
  return `${sign}${number}${NBSP}${facts.symbol}`;
}

export type MoneySign = "zero" | "negative" | "positive";

export function moneySign(money: Money): MoneySign {
  if (!MINOR_RE.test(money.minor)) throw new Error(`Geçersiz tutar: ${money.minor}`);
  if (/^-?0+$/.test(money.minor)) return "zero";
  return money.minor.startsWith("-") ? "negative" : "positive";
}

/** The amount with its sign turned over, still as a text of minor units. */
export function negateMinor(minor: string): string {
  if (!MINOR_RE.test(minor)) throw new Error(`Geçersiz tutar: ${minor}`);
  return minor.startsWith("-") ? minor.slice(1) : `-${minor}`;
}
