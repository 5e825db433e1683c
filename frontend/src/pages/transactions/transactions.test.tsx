// The income and expense lists over a stub bridge: what each filter sends, paging, the status lines, row actions and failures.
import { screen, waitFor, within } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { describe, expect, it } from "vitest";
import { monthRange, todayLocal } from "../../format/dates";
import { account, category, renderInBook, row } from "../../test/ledgerFixtures";
import { errorReply, installBridge, type Handler } from "../../test/stubBridge";
import { TransactionsPage } from "./TransactionsPage";

const NO_FILTER = { from: null, to: null, categoryId: null, accountId: null, text: null };

type Page = { rows: unknown[]; total: string; count: number };

function backend(list: (args: Record<string, unknown>) => Page, extra: Record<string, Handler> = {}) {
  return installBridge({
    list_transactions: list,
    list_categories: () => [category(5, "Market"), category(7, "Sebze", { parentId: 5 }), category(9, "Eski", { archived: true })],
    list_accounts: () => [account(1, "Cüzdan"), account(2, "Banka", { kind: "BANK" })],
    ...extra,
  });
}

const page = (rows: unknown[], count = rows.length, total = "0"): Page => ({ rows, total, count });

function table() {
  return screen.findByRole("table", { name: "Giderler" });
}

function bodyRows(element: HTMLElement) {
  return within(element).getAllByRole("row").slice(1);
}

describe("transactions page", () => {
  it("lists the first page with the status, total, badge and columns, and asks with an empty filter at offset 0", async () => {
    const stub = backend(() =>
      page(
        [
          row(11, { description: "Haftalık alışveriş", amount: "45050" }),
          row(12, { kind: "REFUND", description: "İade", category: "Market", amount: "-1000", account: null }),
        ],
        2,
        "44050",
      ),
    );
    renderInBook(<TransactionsPage income={false} />);
    const grid = await table();
    expect(within(grid).getAllByRole("columnheader").map((th) => th.textContent)).toEqual([
      "Tarih",
      "Kategori",
      "Açıklama",
      "Hesap",
      "Tutar",
      "İşlemler",
    ]);
    const [first, second] = bodyRows(grid);
    expect(within(first).getAllByRole("cell").map((td) => td.textContent)).toEqual([
      "10.03.2025",
      "Market",
      "Haftalık alışveriş",
      "Cüzdan",
      "−450,50\u00a0₺ gider",
      "Düzenle",
    ]);
    expect(within(second).getAllByRole("cell")[2].textContent).toBe("İadeİade");
    expect(within(second).getAllByRole("cell")[3].textContent).toBe("");
    expect(screen.getByTestId("tx-status").textContent).toBe("2 kayıt");
    expect(screen.getByText("Toplam").parentElement?.textContent).toBe("Toplam440,50\u00a0₺");
    expect(stub.callsOf("list_transactions")).toEqual([{ bookId: 4, income: false, filter: NO_FILTER, offset: 0 }]);
    // The filter choices are read only once their panel has been opened.
    expect(stub.callsOf("list_categories")).toHaveLength(0);
    expect(stub.callsOf("list_accounts")).toHaveLength(0);
  });

  it("groups a large count in the status line, writes it plainly under the table, and pages on by the rows loaded", async () => {
    const stub = backend(({ offset }) => {
      const start = Number(offset);
      return page(
        Array.from({ length: 100 }, (_, index) => row(5000 - start - index)),
        1234,
        "999999",
      );
    });
    renderInBook(<TransactionsPage income={false} />);
    expect(bodyRows(await table())).toHaveLength(100);
    expect(screen.getByTestId("tx-status").textContent).toBe("1.234 kayıt");
    expect(screen.getByText("100 / 1234 kayıt gösteriliyor")).toBeTruthy();
    await userEvent.click(screen.getByRole("button", { name: "Daha fazla göster" }));
    await waitFor(() => expect(screen.getByText("200 / 1234 kayıt gösteriliyor")).toBeTruthy());
    expect(stub.callsOf("list_transactions").map((args) => args.offset)).toEqual([0, 100]);
    expect(bodyRows(await table())).toHaveLength(200);
  });

  it("offers no next page once a reply is short, even when the count says more", async () => {
    backend(() => page([row(1), row(2)], 5));
    renderInBook(<TransactionsPage income={false} />);
    await table();
    expect((screen.getByRole("button", { name: "Daha fazla göster" }) as HTMLButtonElement).disabled).toBe(true);
  });

  it.each([
    [true, "Henüz gelir kaydı yok", "Maaş, satış ya da başka bir gelir elde ettiğinizde buradan ekleyin."],
    [false, "Henüz gider kaydı yok", "Market, fatura ya da başka bir harcama yaptığınızda buradan ekleyin."],
  ])("an empty list without a filter (income=%s) shows its empty state and no filter bar", async (income, title, text) => {
    backend(() => page([]));
    renderInBook(<TransactionsPage income={income} />);
    expect(await screen.findByText(title)).toBeTruthy();
    expect(screen.getByText(text)).toBeTruthy();
    expect(screen.queryByRole("searchbox", { name: "Açıklamada ara" })).toBeNull();
    expect(screen.getByRole("button", { name: income ? "Gelir ekle" : "Gider ekle" })).toBeTruthy();
    expect(screen.getByRole("link", { name: "Kategorileri düzenle" }).getAttribute("href")).toBe("/settings?tab=categories");
  });

  it("sends the trimmed search once typing stops; a filter that matches nothing offers to clear it, which lists all again", async () => {
    const stub = backend(({ filter }) => ((filter as { text: string | null }).text ? page([]) : page([row(1)])));
    renderInBook(<TransactionsPage income={false} />);
    await table();
    await userEvent.type(screen.getByRole("searchbox", { name: "Açıklamada ara" }), "  kira ");
    expect(await screen.findByText("Bu süzgece uyan kayıt yok")).toBeTruthy();
    expect(screen.getByText("Arama metnini, tarih aralığını ya da seçtiğiniz kategori ve hesabı değiştirin.")).toBeTruthy();
    const texts = stub.callsOf("list_transactions").map((args) => (args.filter as { text: string | null }).text);
    expect(texts).toEqual([null, "kira"]);
    await userEvent.click(screen.getByRole("button", { name: "Süzgeci temizle" }));
    expect(bodyRows(await table())).toHaveLength(1);
    expect((screen.getByRole("searchbox", { name: "Açıklamada ara" }) as HTMLInputElement).value).toBe("");
    // The cached rows of the empty filter show before their refetch is sent.
    await waitFor(() => expect(stub.callsOf("list_transactions").at(-1)).toEqual({ bookId: 4, income: false, filter: NO_FILTER, offset: 0 }));
  });

  it("fills the dates from the period buttons; a date typed by hand presses none, and Tümü clears both", async () => {
    const stub = backend(() => page([row(1)]));
    renderInBook(<TransactionsPage income />);
    await screen.findByRole("table", { name: "Gelirler" });
    const period = screen.getByRole("group", { name: "Dönem" });
    const pressed = () =>
      within(period)
        .getAllByRole("button")
        .filter((button) => button.getAttribute("aria-pressed") === "true")
        .map((button) => button.textContent);
    expect(pressed()).toEqual(["Tümü"]);
    await userEvent.click(within(period).getByRole("button", { name: "Geçen ay" }));
    const last = monthRange(todayLocal(), -1);
    await waitFor(() =>
      expect(stub.callsOf("list_transactions").at(-1)?.filter).toEqual({ ...NO_FILTER, from: last.from, to: last.to }),
    );
    expect(pressed()).toEqual(["Geçen ay"]);
    // The status line offers to clear an active filter.
    expect(screen.getByTestId("tx-status").textContent).toBe("1 kayıt · Süzgeci temizle");

    await userEvent.click(screen.getByRole("button", { name: "Süzgeçler" }));
    const fromField = screen.getByLabelText("Başlangıç tarihi") as HTMLInputElement;
    expect(fromField.max).toBe("9999-12-31");
    await userEvent.clear(fromField);
    await userEvent.type(fromField, "2025-01-15");
    expect(pressed()).toEqual([]);
    await waitFor(() => expect(stub.callsOf("list_transactions").at(-1)?.filter).toEqual({ ...NO_FILTER, from: "2025-01-15", to: last.to }));
    await userEvent.click(within(period).getByRole("button", { name: "Tümü" }));
    await waitFor(() => expect(stub.callsOf("list_transactions").at(-1)?.filter).toEqual(NO_FILTER));
    expect(fromField.value).toBe("");
    expect(pressed()).toEqual(["Tümü"]);
  });

  it("offers every category under its parent and every account once the filter panel opens, and sends the choice", async () => {
    const stub = backend(() => page([row(1)]));
    renderInBook(<TransactionsPage income={false} />);
    await table();
    await userEvent.click(screen.getByRole("button", { name: "Süzgeçler" }));
    const categorySelect = screen.getByLabelText("Kategori");
    await waitFor(() =>
      expect(within(categorySelect).getAllByRole("option").map((o) => o.textContent)).toEqual([
        "Tüm kategoriler",
        "Market",
        "Market › Sebze",
        "Eski",
      ]),
    );
    expect(stub.callsOf("list_categories")).toEqual([{ bookId: 4, income: false, includeArchived: true }]);
    expect(stub.callsOf("list_accounts")).toEqual([{ bookId: 4, includeArchived: true }]);
    await userEvent.selectOptions(categorySelect, "Market › Sebze");
    await userEvent.selectOptions(screen.getByLabelText("Hesap"), "Banka");
    await waitFor(() =>
      expect(stub.callsOf("list_transactions").at(-1)?.filter).toEqual({ ...NO_FILTER, categoryId: 7, accountId: 2 }),
    );
  });

  it.each([
    ["REFUND", "button", "İadeyi iptal et: Kira"],
    ["INCOME", "button", "Düzenle: Kira"],
    ["EXPENSE", "button", "Düzenle: Kira"],
    ["TRANSFER", "button", "Düzenle: Kira"],
    ["CARD_PAYMENT", "button", "Düzenle: Kira"],
    ["EXCHANGE", "button", "Düzenle: Kira"],
    ["WRITE_OFF", "link", "Borç ve Alacak ekranını aç: Kira", "/debts"],
    ["LOAN_INSTALLMENT", "link", "Krediler ekranını aç: Kira", "/loans"],
    ["LOAN_DRAWDOWN", "link", "Krediler ekranını aç: Kira", "/loans"],
    ["COGS", null, null],
    ["ADJUSTMENT", null, null],
    ["OPENING", null, null],
  ])("a %s row offers its own action", async (kind, role, name, href?: string) => {
    backend(() => page([row(1, { kind, description: "Kira" })]));
    renderInBook(<TransactionsPage income={false} />);
    const [line] = bodyRows(await table());
    const last = within(line).getAllByRole("cell").at(-1) as HTMLElement;
    if (role === null) {
      expect(last.textContent).toBe("");
      expect(within(last).queryByRole("link")).toBeNull();
      return;
    }
    const target = within(last).getByRole(role as "button" | "link", { name: name as string });
    if (href) expect(target.getAttribute("href")).toBe(href);
  });

  it.each([
    [{ description: null, category: "Market" }, "Düzenle: Market"],
    [{ description: null, category: null }, "Düzenle: 10.03.2025"],
  ])("names a row without a description by what it has: %j", async (extra, name) => {
    backend(() => page([row(1, extra)]));
    renderInBook(<TransactionsPage income={false} />);
    await table();
    expect(screen.getByRole("button", { name })).toBeTruthy();
  });

  it("cancels a refund in place with an undo that restores it, and reads the list again each time", async () => {
    const stub = backend(() => page([row(3, { kind: "REFUND", description: "Kira iadesi" })]), {
      undo_transaction: () => null,
      restore_transaction: () => null,
    });
    renderInBook(<TransactionsPage income={false} />);
    await table();
    await userEvent.click(screen.getByRole("button", { name: "İadeyi iptal et: Kira iadesi" }));
    expect(await screen.findByText("İade iptal edildi.")).toBeTruthy();
    expect(stub.callsOf("undo_transaction")).toEqual([{ bookId: 4, entryId: 3 }]);
    expect(stub.callsOf("list_transactions")).toHaveLength(2);
    await userEvent.click(screen.getByRole("button", { name: "Geri al" }));
    expect(await screen.findByText("Kayıt geri getirildi.")).toBeTruthy();
    expect(stub.callsOf("restore_transaction")).toEqual([{ bookId: 4, entryId: 3 }]);
  });

  it("shows a refused refund cancellation above the list in its own words", async () => {
    backend(() => page([row(3, { kind: "REFUND", description: "Kira iadesi" })]), {
      undo_transaction: () => {
        throw errorReply("period_locked");
      },
    });
    renderInBook(<TransactionsPage income={false} />);
    await table();
    await userEvent.click(screen.getByRole("button", { name: "İadeyi iptal et: Kira iadesi" }));
    const alert = await screen.findByRole("alert");
    expect(alert.textContent).toBe(
      "İşlem yapılamadıBu tarih kilitli bir döneme ait. Kaydınız değişmedi. Değişiklik için önce dönem kilidinin kaldırılması gerekir.",
    );
  });

  it("shows a failed load with its message and loads again from the retry button", async () => {
    let fail = true;
    const stub = backend(() => {
      if (fail) throw errorReply("database_error", {}, "ENVIRONMENT");
      return page([row(1)]);
    });
    renderInBook(<TransactionsPage income={false} />);
    const alert = await screen.findByRole("alert");
    expect(alert.textContent).toContain("Bilgiler yüklenemedi");
    expect(alert.textContent).toContain("Kayıt sırasında beklenmeyen bir sorun oluştu.");
    fail = false;
    await userEvent.click(within(alert).getByRole("button", { name: "Yeniden dene" }));
    expect(bodyRows(await table())).toHaveLength(1);
    expect(stub.callsOf("list_transactions")).toHaveLength(2);
  });

  it.each([
    ["EXPENSE", "get_transaction", "Gideri düzenle"],
    ["TRANSFER", "get_transfer", null],
  ])("editing a %s row opens its own panel, which loads the entry", async (kind, command, title) => {
    const stub = backend(() => page([row(8, { kind, description: "Kira" })]), {
      get_transaction: () => new Promise(() => undefined),
      get_transfer: () => new Promise(() => undefined),
    });
    renderInBook(<TransactionsPage income={false} />);
    await table();
    await userEvent.click(screen.getByRole("button", { name: "Düzenle: Kira" }));
    await waitFor(() => expect(stub.callsOf(command)).toEqual([{ bookId: 4, entryId: 8 }]));
    const dialog = screen.getByRole("dialog");
    if (title) expect(within(dialog).getByRole("heading", { name: title })).toBeTruthy();
    expect(stub.callsOf(command === "get_transaction" ? "get_transfer" : "get_transaction")).toHaveLength(0);
  });
});
