// The people page and the party panel: balances shown from the replies, what a save sends, the debts and history.
import { screen, within } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { describe, expect, it } from "vitest";
import { party } from "../../test/ledgerFixtures";
import { errorReply, installBridge, type Handler } from "../../test/stubBridge";
import { renderInWorkspace } from "../../test/workspaceFixtures";
import { historyKindKey } from "./PartyPanel";
import { PeoplePage } from "./PeoplePage";

function backend(parties: unknown[], overrides: Record<string, Handler> = {}) {
  return installBridge({
    list_parties: () => parties,
    add_party: ({ input }) => ({ ...party(90, String((input as { name: string }).name)) }),
    update_party: () => party(1, "Ahmet"),
    set_party_archived: () => party(1, "Ahmet"),
    ...overrides,
  });
}

const text = (element: HTMLElement) => (element.textContent ?? "").replace(/\u00a0/g, " ");
const rowOf = (name: string) => screen.getByText(name, { selector: "span" }).closest("li") as HTMLElement;

describe("people page", () => {
  it("shows what each party owes or is owed, and the settled text when both are zero", async () => {
    backend([
      { ...party(1, "Ahmet"), receivable: "150000", payable: "2500", phone: "0532 000 00 00", company: "Köşe Market" },
      party(2, "Ayşe"),
      { ...party(3, "Mehmet"), payable: "1000" },
    ]);
    renderInWorkspace(<PeoplePage />);
    await screen.findByText("Ahmet");
    const ahmet = rowOf("Ahmet");
    expect(within(ahmet).getByText("Köşe Market · 0532 000 00 00")).toBeTruthy();
    expect(within(ahmet).getByText("1.500,00 ₺").className).toContain("text-income");
    expect(within(ahmet).getByText("25,00 ₺").className).toContain("text-expense");
    expect(within(ahmet).getByText("Alacağınız")).toBeTruthy();
    expect(within(ahmet).getByText("Borcunuz")).toBeTruthy();
    expect(within(rowOf("Ayşe")).getByText("Açık borç ya da alacak yok")).toBeTruthy();
    expect(within(rowOf("Mehmet")).queryByText("Alacağınız")).toBeNull();
  });

  it("with every party archived shows the empty state and the archived toggle, and brings one back", async () => {
    const stub = backend([party(1, "Ahmet", true), party(2, "Ayşe", true)]);
    renderInWorkspace(<PeoplePage />);
    expect(await screen.findByText("Henüz kişi eklemediniz")).toBeTruthy();
    await userEvent.click(screen.getByRole("button", { name: "Arşivdeki kişiler (2)" }));
    await userEvent.click(screen.getByRole("button", { name: "Arşivden çıkar: Ayşe" }));
    await screen.findByText("Kişi arşivden çıkarıldı.");
    expect(stub.callsOf("set_party_archived")).toEqual([{ bookId: 4, partyId: 2, archived: false }]);
  });

  it("adds a party with blank details sent as null and no role for «Belirtme»; an empty name is refused", async () => {
    const stub = backend([]);
    renderInWorkspace(<PeoplePage />);
    await userEvent.click(await screen.findByRole("button", { name: "Kişi ekle" }));
    const panel = await screen.findByRole("dialog", { name: "Kişi ekle" });
    expect(within(panel).queryByLabelText(/Telefon/)).toBeNull();
    await userEvent.click(within(panel).getByRole("button", { name: "Kaydet" }));
    expect(within(panel).getByText("Bir ad yazmanız gerekiyor. Kaydınız yapılmadı.")).toBeTruthy();
    await userEvent.click(within(panel).getByRole("button", { name: "Telefon, firma ve açıklama ekle" }));
    await userEvent.type(within(panel).getByLabelText("Adı"), " Köşe Market ");
    await userEvent.type(within(panel).getByLabelText(/Telefon/), "   ");
    await userEvent.type(within(panel).getByLabelText(/Firma adı/), "  Yılmaz Ltd.  ");
    await userEvent.click(within(panel).getByText("Tedarikçi"));
    await userEvent.click(within(panel).getByText("Belirtme"));
    await userEvent.click(within(panel).getByRole("button", { name: "Kaydet" }));
    await screen.findByText("Kişi eklendi.");
    expect(stub.callsOf("add_party")).toEqual([
      { bookId: 4, input: { name: " Köşe Market ", phone: null, company: "Yılmaz Ltd.", note: null, role: null } },
    ]);
  });

  it("opens an existing party at «Belirtme» with its details, debts and history, and shows a refused save", async () => {
    const stub = backend([{ ...party(1, "Ahmet"), note: "Komşu" }], {
      get_party: () => ({
        party: { ...party(1, "Ahmet"), note: "Komşu" },
        debts: [
          { id: 10, origin: "LENT", done: true, dueDate: "2025-01-15", daysLeft: null, amount: "50000", remaining: "0" },
          { id: 11, origin: "SALE", done: false, dueDate: "2025-04-01", daysLeft: 3, amount: "80000", remaining: "30000" },
          { id: 12, origin: "BORROWED", done: false, dueDate: null, daysLeft: null, amount: "1000", remaining: "1000" },
        ],
        history: [
          { id: 20, date: "2025-03-01", kind: "COLLECTION", description: "Nakit", amount: "50000" },
          { id: 21, date: "2025-02-01", kind: "LOAN_DRAWDOWN", description: null, amount: "7000" },
        ],
      }),
      update_party: () => {
        throw errorReply("already_exists");
      },
    });
    renderInWorkspace(<PeoplePage />);
    await userEvent.click(await screen.findByRole("button", { name: "Aç: Ahmet" }));
    const panel = await screen.findByRole("dialog", { name: "Kişi" });
    const role = within(await within(panel).findByRole("group", { name: "Türü" })).getByRole("radio", { checked: true });
    expect(role.closest("label")?.textContent).toBe("Belirtme");
    expect((within(panel).getByLabelText(/Açıklama/) as HTMLInputElement).value).toBe("Komşu");
    expect(stub.callsOf("get_party")[0]).toEqual({ bookId: 4, partyId: 1, today: expect.stringMatching(/^\d{4}-\d{2}-\d{2}$/) });

    const debts = within(within(panel).getByRole("list", { name: "Borç ve alacak kayıtları" })).getAllByRole("listitem");
    expect(debts.map(text)).toEqual([
      "Verilen borçTamamlandı500,00 ₺",
      "Vadeli satışVade 01.04.2025 · 3 gün kaldı300,00 ₺",
      "Alınan borçVadesiz10,00 ₺",
    ]);
    const history = within(within(panel).getByRole("list", { name: "Son işlemler" })).getAllByRole("listitem");
    expect(text(history[0])).toBe("01.03.2025TahsilatNakit500,00 ₺");
    expect(history[1].textContent).toContain("Kayıt");

    await userEvent.click(within(panel).getByRole("button", { name: "Kaydet" }));
    const notice = await within(panel).findByRole("alert");
    expect(notice.textContent).toContain("Kişi kaydedilemedi");
    expect(notice.textContent).not.toContain("errors.");
    expect(stub.callsOf("update_party")[0]).toEqual({
      bookId: 4,
      partyId: 1,
      input: { name: "Ahmet", phone: null, company: null, note: "Komşu", role: null },
    });
  });

  it.each([
    ["COLLECTION", "partyForm.historyKinds.COLLECTION"],
    ["OPENING", "partyForm.historyKinds.OPENING"],
    ["TRANSFER", "partyForm.otherKind"],
    ["collection", "partyForm.otherKind"],
  ])("history kind %s reads %s", (kind, key) => {
    expect(historyKindKey(kind)).toBe(key);
  });
});
