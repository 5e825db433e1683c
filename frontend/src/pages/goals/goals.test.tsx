// The savings goals page: progress as the reply gives it, what the goal form sends, removal, and money moved in.
import { screen, within } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { describe, expect, it } from "vitest";
import { account, renderInBook } from "../../test/ledgerFixtures";
import { errorReply, installBridge, type Handler } from "../../test/stubBridge";
import { todayLocal } from "../../format/dates";
import { GoalsPage } from "./GoalsPage";
import { rowNamed as itemOf } from "../../test/screenText";

const today = todayLocal();

const goal = (id: number, name: string, extra: Record<string, unknown> = {}) => ({
  id,
  name,
  target: "1000000",
  targetText: "10.000,00",
  targetDate: null,
  accountId: 3,
  account: "Tatil",
  saved: "250000",
  remaining: "750000",
  percent: 25,
  reached: false,
  daysLeft: null,
  ...extra,
});

function backend(goals: unknown[], overrides: Record<string, Handler> = {}) {
  return installBridge({
    list_goals: () => goals,
    list_accounts: () => [account(1, "Kasa"), account(3, "Tatil", { kind: "BANK" }), account(5, "Kart", { kind: "CREDIT_CARD" })],
    preview_amount: ({ text }) => ({ minor: String(text).replace(/\D/g, "") || "0", ambiguous: false }),
    add_goal: ({ input }) => goal(9, String((input as { name: string }).name)),
    update_goal: () => goal(1, "Tatil"),
    remove_goal: () => null,
    ...overrides,
  });
}

describe("goals page", () => {
  it("shows a goal past its target as full and reached, without the days text", async () => {
    backend([
      goal(1, "Araba", { saved: "1500000", remaining: "0", percent: 150, reached: true, targetDate: "2027-06-01", daysLeft: 120 }),
      goal(2, "Tatil", { targetDate: "2027-01-10", daysLeft: 12 }),
    ]);
    renderInBook(<GoalsPage />);
    await screen.findByText("Araba");
    const araba = itemOf("Araba");
    const bar = within(araba).getByRole("progressbar", { name: "Araba ilerlemesi" });
    expect(bar.getAttribute("aria-valuenow")).toBe("100");
    expect(bar.getAttribute("aria-valuetext")).toBe("Yüzde 100 kullanıldı");
    expect((bar.firstElementChild as HTMLElement).className).toContain("bg-income");
    expect(within(araba).getByText("Hedefe ulaşıldı")).toBeTruthy();
    expect(within(araba).getByText("%150 tamamlandı · Tatil hesabında").textContent).not.toContain("gün");
    expect(within(itemOf("Tatil")).getByText(/%25 · kalan 7\.500,00 ₺ · Tatil hesabında · 10\.01\.2027 · 12 gün kaldı/)).toBeTruthy();
  });

  it("adds a goal on a new account by default, sending accountId null", async () => {
    const stub = backend([]);
    renderInBook(<GoalsPage />);
    expect(await screen.findByText("Henüz birikim hedefi yok")).toBeTruthy();
    await userEvent.click(screen.getByRole("button", { name: "Hedef ekle" }));
    const form = await screen.findByRole("dialog", { name: "Hedef ekle" });
    const select = within(form).getByLabelText("Birikimin tutulacağı hesap");
    expect(within(select).getAllByRole("option").map((option) => option.textContent)).toEqual(["Bu hedef için yeni hesap aç", "Kasa", "Tatil"]);
    await userEvent.click(within(form).getByRole("button", { name: "Kaydet" }));
    expect(within(form).getByText("Bir ad yazın.")).toBeTruthy();
    expect(within(form).getByText("Tutarı yazın. Örnek: 1.250,50")).toBeTruthy();
    await userEvent.type(within(form).getByLabelText("Hedefin adı"), " Acil durum ");
    await userEvent.type(within(form).getByLabelText("Hedef tutar"), "20.000");
    await userEvent.click(within(form).getByRole("button", { name: "Kaydet" }));
    await screen.findByText("Hedef eklendi.");
    expect(stub.callsOf("add_goal")).toEqual([
      { bookId: 4, today, input: { name: "Acil durum", target: "20.000", targetDate: null, accountId: null } },
    ]);
  });

  it("edits a goal without offering its account, and shows a refused save in its own words", async () => {
    const stub = backend([goal(1, "Tatil", { targetDate: "2027-01-10", daysLeft: 12 })], {
      update_goal: () => Promise.reject(errorReply("amount_must_be_positive", {}, "VALIDATION")),
    });
    renderInBook(<GoalsPage />);
    await userEvent.click(await screen.findByRole("button", { name: "Tatil hedefini düzenle" }));
    const form = await screen.findByRole("dialog", { name: "Hedefi düzenle" });
    expect(within(form).queryByLabelText("Birikimin tutulacağı hesap")).toBeNull();
    expect(within(form).getByText("Tatil hesabında")).toBeTruthy();
    await userEvent.clear(within(form).getByLabelText(/Hedef tarih/));
    await userEvent.click(within(form).getByRole("button", { name: "Kaydet" }));
    expect(await within(form).findByText("İşlem yapılamadı")).toBeTruthy();
    expect(stub.callsOf("update_goal")).toEqual([
      { bookId: 4, goalId: 1, today, input: { name: "Tatil", target: "10.000,00", targetDate: null, accountId: null } },
    ]);
  });

  it("removes a goal after the confirmation", async () => {
    const stub = backend([goal(1, "Tatil")]);
    renderInBook(<GoalsPage />);
    await userEvent.click(await screen.findByRole("button", { name: "Tatil hedefini düzenle" }));
    const form = await screen.findByRole("dialog", { name: "Hedefi düzenle" });
    await userEvent.click(within(form).getByRole("button", { name: "Hedefi kaldır" }));
    const confirm = await screen.findByRole("dialog", { name: "Tatil hedefi kaldırılsın mı?" });
    await userEvent.click(within(confirm).getByRole("button", { name: "Hedefi kaldır" }));
    await screen.findByText("Hedef kaldırıldı. Hesap ve içindeki para yerinde.");
    expect(stub.callsOf("remove_goal")).toEqual([{ bookId: 4, goalId: 1 }]);
  });

  it("opens the transfer form with the goal's account receiving", async () => {
    backend([goal(1, "Tatil")]);
    renderInBook(<GoalsPage />);
    await userEvent.click(await screen.findByRole("button", { name: "Tatil için para biriktir" }));
    const panel = await screen.findByRole("dialog", { name: "Hesaplar arası transfer" });
    const receiving = await within(panel).findByRole("group", { name: "Alan hesap" });
    expect((within(receiving).getByRole("radio", { checked: true }) as HTMLInputElement).value).toBe("3");
  });
});
