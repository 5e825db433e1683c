// The wizard's rules without a screen: the column check, the offered fields, the starting mapping, the spec's form
// and the reading of progress replies.
import { describe, expect, it } from "vitest";
import type { ImportColumn, ImportField, ProgressView } from "../../bridge/api_import";
import {
  buildSpec,
  fieldChoices,
  initialMapping,
  mappingProblem,
  NO_CHOICES,
  progressHeadlineKey,
  readProgress,
  shownProblems,
  toggleRow,
  wizardStep,
} from "./importLogic";

const column = (index: number, suggestion: string | null): ImportColumn => ({
  index,
  header: `S${index}`,
  suggestion,
  ambiguous: false,
  samples: [],
});

describe("column check", () => {
  it.each<[string, Array<ImportField | null>, string | null]>([
    ["nothing mapped", [null, null], "import.needDate"],
    ["an amount without a date", ["amount", null], "import.needDate"],
    ["a date without any amount", ["date", "description"], "import.needAmount"],
    ["amount together with income", ["date", "amount", "income"], "errors.import_amount_columns_conflict"],
    ["amount together with expense", ["expense", "date", "amount"], "errors.import_amount_columns_conflict"],
    ["date and amount", ["date", "amount"], null],
    ["date with income and expense", ["date", "income", "expense"], null],
    ["date with expense alone", ["expense", "date"], null],
  ])("%s", (_, mapping, expected) => {
    expect(mappingProblem(mapping)).toBe(expected);
  });
});

describe("fields a column offers", () => {
  it("leaves out the fields other columns hold and keeps the column's own, in the fixed order", () => {
    const mapping: Array<ImportField | null> = ["date", "amount", null];
    expect(fieldChoices(mapping, 2)).toEqual([
      "income", "expense", "kind", "description", "category", "subcategory", "account", "party", "activity", "currency", "rate",
    ]);
    expect(fieldChoices(mapping, 0)[0]).toBe("date");
    expect(fieldChoices(mapping, 0)).not.toContain("amount");
  });
});

describe("starting mapping", () => {
  it("takes the suggestions, but not a name the screen cannot offer nor a field a column to the left holds", () => {
    const columns = [column(0, "date"), column(1, "tutar"), column(2, "amount"), column(3, "date"), column(4, null)];
    expect(initialMapping(columns)).toEqual(["date", null, "amount", null, null]);
  });
});

describe("spec", () => {
  it("joins the column step with the preview choices, choices not made going as null", () => {
    const mapped = {
      path: "C:\\veri\\banka.csv",
      sheet: "",
      headerRow: 2,
      mapping: ["date", null, "amount"],
      defaultAccountId: 7,
      defaultIncomeCategoryId: null,
      defaultExpenseCategoryId: 9,
    };
    const spec = buildSpec(mapped, { ...NO_CHOICES, dateOrder: "DMY", includeDuplicates: [5] });
    expect(Object.keys(spec)).toEqual([
      "path", "sheet", "headerRow", "mapping", "amountMode", "dateOrder", "decimal", "defaultAccountId",
      "defaultIncomeCategoryId", "defaultExpenseCategoryId", "unknownAccountsToDefault", "createMissing",
      "includeDuplicates", "includeAllDuplicates",
    ]);
    expect(spec).toMatchObject({ amountMode: null, dateOrder: "DMY", decimal: null, defaultAccountId: 7, includeDuplicates: [5] });
  });

  it("adds a row once and takes it out again", () => {
    expect(toggleRow([3], 5, true)).toEqual([3, 5]);
    expect(toggleRow([3, 5], 5, true)).toEqual([3, 5]);
    expect(toggleRow([3, 5], 3, false)).toEqual([5]);
  });

  it.each([
    [{ file: null, mapped: null, result: null }, 1],
    [{ file: {}, mapped: null, result: null }, 2],
    [{ file: {}, mapped: {}, result: null }, 3],
    [{ file: {}, mapped: {}, result: {} }, 4],
  ])("wizard state %j is step %i", (state, step) => {
    expect(wizardStep(state)).toBe(step);
  });
});

describe("a preview row's problems", () => {
  const missing = "import_row_missing_amount";
  it.each([
    // Before the amount column's meaning is chosen, a missing amount only repeats that the choice is open.
    ["mode open, only the amount", [missing], true, []],
    ["mode open, a date problem stays", ["import_row_invalid_date", missing], true, ["import_row_invalid_date"]],
    ["mode known, the amount is missing indeed", [missing], false, [missing]],
    ["mode known, other problems", ["import_row_zero_amount"], false, ["import_row_zero_amount"]],
  ])("%s", (_case, problems, open, shown) => {
    expect(shownProblems({ problems }, open)).toEqual(shown);
  });
});

describe("progress", () => {
  const view = (extra: Partial<ProgressView>): ProgressView => ({
    active: true,
    kind: "import",
    stage: "writing",
    done: 0,
    total: 0,
    autoBackup: false,
    ...extra,
  });

  it.each<[string, ProgressView | undefined, ReturnType<typeof readProgress>]>([
    ["no reply yet", undefined, { stage: null, percent: null, done: 0, total: 0 }],
    ["nothing running", view({ active: false, kind: null, stage: null }), { stage: null, percent: null, done: 0, total: 0 }],
    ["an undo seen by the import panel", view({ kind: "undo", done: 5, total: 10 }), { stage: null, percent: null, done: 0, total: 0 }],
    ["reading has no percentage", view({ stage: "reading", done: 3, total: 10 }), { stage: "reading", percent: null, done: 3, total: 10 }],
    ["writing with no total yet", view({ done: 0, total: 0 }), { stage: "writing", percent: null, done: 0, total: 0 }],
    ["writing rounds down", view({ done: 200, total: 300 }), { stage: "writing", percent: 66, done: 200, total: 300 }],
    ["done ahead of total is capped", view({ done: 500, total: 300 }), { stage: "writing", percent: 100, done: 500, total: 300 }],
  ])("%s", (_, reply, expected) => {
    expect(readProgress(reply, "import")).toEqual(expected);
  });

  it.each<[Parameters<typeof progressHeadlineKey>[0], "import" | "undo", string]>([
    [null, "import", "import.progressStarting"],
    [null, "undo", "import.progressStarting"],
    ["reading", "import", "import.progressReading"],
    ["backup", "import", "import.progressBackup"],
    ["writing", "import", "import.progressWriting"],
    ["reading", "undo", "import.progressReading"],
    ["writing", "undo", "import.progressUndoing"],
  ])("stage %s of %s reads %s", (stage, kind, key) => {
    expect(progressHeadlineKey(stage, kind)).toBe(key);
  });
});
