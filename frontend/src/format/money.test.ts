// Money display from minor-unit texts in Turkish notation.
import { describe, expect, it } from "vitest";
import { formatMoney, moneySign, negateMinor } from "./money";

const NB = "\u00a0";
const MINUS = "\u2212";

describe("formatMoney", () => {
  it.each([
    ["123456789012", "TRY", undefined, `1.234.567.890,12${NB}₺`],
    ["-12500", "TRY", undefined, `${MINUS}125,00${NB}₺`],
    ["0", "TRY", undefined, `0,00${NB}₺`],
    ["0", "TRY", "always", `0,00${NB}₺`],
    ["-0", "TRY", undefined, `0,00${NB}₺`],
    ["-000", "TRY", "always", `0,00${NB}₺`],
    ["5", "TRY", undefined, `0,05${NB}₺`],
    ["-5", "TRY", undefined, `${MINUS}0,05${NB}₺`],
    ["000123", "TRY", undefined, `1,23${NB}₺`],
    ["125050", "TRY", undefined, `1.250,50${NB}₺`],
    ["4500000", "TRY", "always", `+45.000,00${NB}₺`],
    ["100", "USD", undefined, `1,00${NB}$`],
    ["100", "EUR", undefined, `1,00${NB}€`],
    ["100", "GBP", undefined, `1,00${NB}£`],
    // Past the safe range of a double, every digit must survive.
    ["922337203685477580", "TRY", undefined, `9.223.372.036.854.775,80${NB}₺`],
    ["-9223372036854775808", "TRY", undefined, `${MINUS}92.233.720.368.547.758,08${NB}₺`],
  ] as const)("%s %s (sign %s) gives %s", (minor, currency, sign, expected) => {
    expect(formatMoney({ minor, currency }, sign ? { sign } : {})).toBe(expected);
  });

  it("uses the currency's own minor digits", () => {
    expect(formatMoney({ minor: "1500", currency: "JPY" })).toBe(`1.500${NB}¥`);
  });

  it("falls back to two digits and the code for a currency the locale data does not name", () => {
    expect(formatMoney({ minor: "1234", currency: "XYZ" })).toBe(`12,34${NB}XYZ`);
  });

  it.each(["", "-", "12.5", "1e3", " 12", "12 ", "+5", "--5", "abc"])("throws for the malformed minor %j", (minor) => {
    expect(() => formatMoney({ minor, currency: "TRY" })).toThrow(`Geçersiz tutar: ${minor}`);
  });
});

describe("moneySign and negateMinor", () => {
  it.each([
    ["0", "zero"],
    ["-0", "zero"],
    ["000", "zero"],
    ["1", "positive"],
    ["-1", "negative"],
  ] as const)("%s is %s", (minor, sign) => {
    expect(moneySign({ minor, currency: "TRY" })).toBe(sign);
  });

  it.each([
    ["12500", "-12500"],
    ["-12500", "12500"],
  ])("turns %s into %s", (minor, negated) => {
    expect(negateMinor(minor)).toBe(negated);
  });
});
