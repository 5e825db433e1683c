// The shared ledger pieces: reading repeat choices, the party picker's two modes and in-place adding, the activity link.
import { screen, waitFor, within } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import type { TFunction } from "i18next";
import { useState } from "react";
import { describe, expect, it } from "vitest";
import { i18next } from "../../i18n";
import { answersIn } from "../../test/answersIn";
import { party, renderInBook } from "../../test/ledgerFixtures";
import { errorReply, installBridge, type Handler } from "../../test/stubBridge";
import { renderWithProviders } from "../../test/renderWithProviders";
import { ActivityPicker } from "./ActivityPicker";
import { FrequencyFields } from "./FrequencyFields";
import { frequencyOf, frequencyText, INITIAL_REPEAT_CHOICE, repeatChoiceOf, type RepeatChoice } from "./frequency";
import { PartyPicker } from "./PartyPicker";

const t = i18next.t.bind(i18next) as TFunction;

describe("frequencyOf", () => {
  const custom = (customEvery: string, customUnit: RepeatChoice["customUnit"] = "DAY"): RepeatChoice => ({
    preset: "CUSTOM",
    customEvery,
    customUnit,
  });
  it.each([
    ["0", null],
    ["367", null],
    ["1.5", null],
    ["1,5", null],
    ["1000", null],
    ["-1", null],
    ["1e2", null],
    ["", null],
    ["007", { unit: "DAY", every: 7 }],
    [" 12 ", { unit: "DAY", every: 12 }],
    ["1", { unit: "DAY", every: 1 }],
    ["366", { unit: "DAY", every: 366 }],
  ])("a custom interval of %j gives %j", (text, expected) => {
    expect(frequencyOf(custom(text))).toEqual(expected);
  });

  it.each([
    ["DAILY", "DAY", 1],
    ["WEEKLY", "WEEK", 1],
    ["DAYS15", "DAY", 15],
    ["MONTHLY", "MONTH", 1],
    ["QUARTERLY", "MONTH", 3],
    ["HALFYEARLY", "MONTH", 6],
    ["YEARLY", "YEAR", 1],
  ] as const)("preset %s stands for every %s %i and reads back as itself", (preset, unit, every) => {
    // The custom text is ignored for a preset, even when it is nonsense.
    expect(frequencyOf({ preset, customEvery: "x", customUnit: "YEAR" })).toEqual({ unit, every });
    expect(repeatChoiceOf(unit, every)).toEqual({ ...INITIAL_REPEAT_CHOICE, preset });
  });

  it("a pair without a preset reads back as a custom choice with the count as its text", () => {
    expect(repeatChoiceOf("MONTH", 2)).toEqual({ preset: "CUSTOM", customEvery: "2", customUnit: "MONTH" });
    expect(repeatChoiceOf("WEEK", 15)).toEqual({ preset: "CUSTOM", customEvery: "15", customUnit: "WEEK" });
  });

  it.each([
    ["MONTH", 3, "Üç ayda bir"],
    ["MONTH", 2, "2 ayda bir"],
    ["DAY", 15, "15 günde bir"],
    ["DAY", 10, "10 günde bir"],
    ["WEEK", 2, "2 haftada bir"],
    ["YEAR", 1, "Her yıl"],
    ["YEAR", 3, "3 yılda bir"],
  ] as const)("%s every %i is named %j", (unit, every, text) => {
    expect(frequencyText(t, unit, every)).toBe(text);
  });
});

describe("FrequencyFields", () => {
  function Harness({ invalid }: { invalid?: boolean }) {
    const [value, setValue] = useState<RepeatChoice>(INITIAL_REPEAT_CHOICE);
    return <FrequencyFields value={value} onChange={setValue} invalid={invalid} />;
  }

  it("offers the eight presets in order and shows the interval fields only for a custom interval", async () => {
    renderWithProviders(<Harness invalid />);
    const preset = screen.getByLabelText("Ne sıklıkla tekrarlanıyor?");
    expect(within(preset).getAllByRole("option").map((o) => o.textContent)).toEqual([
      "Her gün",
      "Her hafta",
      "15 günde bir",
      "Her ay",
      "Üç ayda bir",
      "Altı ayda bir",
      "Her yıl",
      "Özel aralık",
    ]);
    expect(screen.queryByLabelText("Kaçta bir?")).toBeNull();
    await userEvent.selectOptions(preset, "Özel aralık");
    expect((screen.getByLabelText("Kaçta bir?") as HTMLInputElement).value).toBe("2");
    expect(within(screen.getByLabelText("Birim")).getAllByRole("option").map((o) => o.textContent)).toEqual([
      "gün",
      "hafta",
      "ay",
      "yıl",
    ]);
    expect(screen.getByRole("alert").textContent).toBe("1 ile 366 arasında bir sayı yazın.");
  });
});

describe("PartyPicker", () => {
  function Harness({ initial = null, error }: { initial?: number | null; error?: string }) {
    const [value, setValue] = useState<number | null>(initial);
    return (
      <>
        <PartyPicker id="kisi" label="Kişi" value={value} onChange={setValue} error={error} />
        <output data-testid="value">{String(value)}</output>
      </>
    );
  }

  function backend(parties: unknown[], extra: Record<string, Handler> = {}) {
    return installBridge({ list_parties: () => parties, ...extra });
  }

  it("a book without parties opens directly in new mode, without a way back", async () => {
    const stub = backend([]);
    renderInBook(<Harness />);
    expect(await screen.findByLabelText("Yeni kişinin adı")).toBeTruthy();
    expect(screen.getByText("Yalnız adını yazmanız yeterli. Örnek: Ahmet Yılmaz")).toBeTruthy();
    expect(screen.queryByRole("button", { name: "Vazgeç" })).toBeNull();
    expect(stub.callsOf("list_parties")).toEqual([{ bookId: 4, includeArchived: true }]);
  });

  it("keeps the chosen party although archived, and leaves out the other archived ones", async () => {
    backend([party(1, "Ahmet"), party(2, "Ayşe", true), party(3, "Mehmet", true)]);
    renderInBook(<Harness initial={2} />);
    const select = (await screen.findByLabelText("Kişi")) as HTMLSelectElement;
    await waitFor(() => expect(within(select).getAllByRole("option")).toHaveLength(3));
    expect(within(select).getAllByRole("option").map((o) => o.textContent)).toEqual(["Kişi seçin", "Ahmet", "Ayşe"]);
    expect(select.value).toBe("2");
  });

  it("adds a party as typed, chooses it and goes back to picking; Enter adds as the button does", async () => {
    const stub = backend([party(1, "Ahmet")], { add_party: ({ input }) => party(9, String((input as { name: string }).name).trim()) });
    renderInBook(<Harness />);
    await userEvent.click(await screen.findByRole("button", { name: "Yeni kişi ekle" }));
    const field = screen.getByLabelText("Yeni kişinin adı");
    expect(document.activeElement).toBe(field);
    expect((screen.getByRole("button", { name: "Ekle" }) as HTMLButtonElement).disabled).toBe(true);
    await userEvent.type(field, "   {Enter}");
    expect(stub.callsOf("add_party")).toHaveLength(0);
    await userEvent.clear(field);
    await userEvent.type(field, " Zeynep Kaya {Enter}");
    const select = (await screen.findByLabelText("Kişi")) as HTMLSelectElement;
    expect(stub.callsOf("add_party")).toEqual([
      { bookId: 4, input: { name: " Zeynep Kaya ", phone: null, company: null, note: null, role: null } },
    ]);
    expect(within(select).getAllByRole("option").map((o) => o.textContent)).toEqual(["Kişi seçin", "Ahmet", "Zeynep Kaya"]);
    expect(select.value).toBe("9");
    expect(screen.getByTestId("value").textContent).toBe("9");
    // The new party came from the reply: the list was not read again.
    expect(stub.callsOf("list_parties")).toHaveLength(1);
  });

  it("shows a refused addition in its own words in place of the caller's error, keeping the typed name", async () => {
    backend([party(1, "Ahmet")], {
      add_party: () => {
        throw errorReply("already_exists");
      },
    });
    renderInBook(<Harness error="Bir kişi seçin ya da yenisini ekleyin." />);
    expect((await screen.findByRole("alert")).textContent).toBe("Bir kişi seçin ya da yenisini ekleyin.");
    await userEvent.click(screen.getByRole("button", { name: "Yeni kişi ekle" }));
    await userEvent.type(screen.getByLabelText("Yeni kişinin adı"), "Ahmet");
    await userEvent.click(screen.getByRole("button", { name: "Ekle" }));
    expect((await screen.findByRole("alert")).textContent).toBe(
      "Bu adla bir kayıt zaten var. Yeni kayıt yapılmadı. Başka bir ad seçin.",
    );
    expect((screen.getByLabelText("Yeni kişinin adı") as HTMLInputElement).value).toBe("Ahmet");
    await userEvent.click(screen.getByRole("button", { name: "Vazgeç" }));
    expect(screen.getByLabelText("Kişi")).toBeTruthy();
  });
});

describe("ActivityPicker", () => {
  function Harness({ initial = null }: { initial?: number | null }) {
    const [value, setValue] = useState<number | null>(initial);
    return (
      <>
        <ActivityPicker value={value} onChange={setValue} />
        <output data-testid="value">{String(value)}</output>
      </>
    );
  }
  const options = [
    { id: 3, kind: "FIELD", label: "Buğday tarlası" },
    { id: 5, kind: "JOB", label: "Mutfak tadilatı" },
  ];

  it.each([
    ["an empty list", () => []],
    [
      "a failed read",
      () => {
        throw errorReply("not_implemented", {}, "UNEXPECTED");
      },
    ],
  ])("renders nothing for %s", async (_name, handler) => {
    const stub = installBridge({ list_activity_options: handler });
    const { container, queryClient } = renderInBook(<Harness />);
    await waitFor(() => expect(stub.callsOf("list_activity_options")).toEqual([{ bookId: 4, keep: null }]));
    await answersIn(queryClient);
    expect(container.querySelector("button, select")).toBeNull();
  });

  it("starts as a link button, opens into the picker, and asks again keeping the chosen activity", async () => {
    const stub = installBridge({ list_activity_options: () => options });
    renderInBook(<Harness />);
    await userEvent.click(await screen.findByRole("button", { name: "Bir faaliyete bağla" }));
    const select = screen.getByLabelText(/Faaliyet/);
    expect(within(select).getAllByRole("option").map((o) => o.textContent)).toEqual([
      "Faaliyete bağlı değil",
      "Buğday tarlası",
      "Mutfak tadilatı",
    ]);
    await userEvent.selectOptions(select, "Mutfak tadilatı");
    expect(screen.getByTestId("value").textContent).toBe("5");
    await waitFor(() => expect(stub.callsOf("list_activity_options")).toContainEqual({ bookId: 4, keep: 5 }));
    expect(screen.getByLabelText(/Faaliyet/)).toBeTruthy();
  });

  it("starts opened when given a value", async () => {
    installBridge({ list_activity_options: () => options });
    renderInBook(<Harness initial={3} />);
    expect(((await screen.findByLabelText(/Faaliyet/)) as HTMLSelectElement).value).toBe("3");
    expect(screen.queryByRole("button", { name: "Bir faaliyete bağla" })).toBeNull();
  });
});
