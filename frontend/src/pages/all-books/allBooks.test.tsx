// The all-books page, the books card with its delete dialog, and the demo-book card.
import { screen, within } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { describe, expect, it } from "vitest";
import type { Book } from "../../bridge/shapes";
import { book, errorReply, installBridge } from "../../test/stubBridge";
import { renderInWorkspace, workspaceOf } from "../../test/workspaceFixtures";
import { AllBooksPage } from "./AllBooksPage";
import { BooksCard, DemoBookCard } from "./BooksCard";

const ev = book(4, "Ev") as Book;
const dukkan = book(5, "Dükkân") as Book;
const overview = (id: number, name: string, currency: string, cashTotal: string) => ({
  id, name, currency, cashTotal, monthIncome: "1000", monthExpense: "250",
});

describe("all-books page", () => {
  it("lists each book in its own currency with one total row per currency, and opens a book", async () => {
    const stub = installBridge({
      get_all_books: () => ({
        books: [overview(4, "Ev", "TRY", "150000"), overview(5, "Dükkân", "TRY", "-2000"), overview(6, "Yurt dışı", "USD", "9900")],
        totals: [{ ...overview(0, "", "TRY", "148000"), monthIncome: "2000", monthExpense: "500" }, overview(0, "", "USD", "9900")],
      }),
      set_active_book: () => workspaceOf(dukkan, [ev]),
    });
    renderInWorkspace(<AllBooksPage />, workspaceOf(ev, [dukkan]));
    const table = await screen.findByRole("table");
    const [head, ...rows] = within(table).getAllByRole("row");
    expect(within(head).getAllByRole("columnheader").map((cell) => cell.textContent)).toEqual([
      "Defter", "Mevcut para", "Bu ay gelir", "Bu ay gider", "Aç",
    ]);
    const cells = (row: HTMLElement) => within(row).queryAllByRole("cell").map((cell) => cell.textContent?.replace(/\u00a0/g, " "));
    expect(within(rows[2]).getByRole("rowheader").textContent).toBe("Yurt dışı");
    expect(cells(rows[2]).slice(0, 3)).toEqual(["99,00 $", "10,00 $", "2,50 $"]);
    expect(cells(rows[1]).slice(0, 1)).toEqual(["−20,00 ₺"]);
    expect(within(rows[3]).getByRole("rowheader").textContent).toBe("Toplam (TRY)");
    expect(cells(rows[3]).slice(0, 3)).toEqual(["1.480,00 ₺", "20,00 ₺", "5,00 ₺"]);
    expect(within(rows[4]).getByRole("rowheader").textContent).toBe("Toplam (USD)");
    expect(rows).toHaveLength(5);
    expect(stub.callsOf("get_all_books")).toEqual([{ today: expect.stringMatching(/^\d{4}-\d{2}-\d{2}$/) }]);
    await userEvent.click(within(rows[1]).getByRole("button", { name: "Aç" }));
    expect(stub.callsOf("set_active_book")).toEqual([{ bookId: 5 }]);
  });

  it("shows a failed summary as a notice in the message table's words, even for a command not there yet", async () => {
    let reply: () => unknown = () => {
      throw errorReply("not_implemented", {}, "UNEXPECTED");
    };
    installBridge({ get_all_books: () => reply() });
    renderInWorkspace(<AllBooksPage />);
    const notice = await screen.findByRole("alert");
    expect(notice.textContent).toContain("Bilgiler yüklenemedi");
    expect(notice.textContent).not.toContain("not_implemented");
    reply = () => ({ books: [], totals: [] });
    await userEvent.click(within(notice).getByRole("button", { name: "Yeniden dene" }));
    await screen.findByRole("table");
  });

  it("refuses a malformed summary instead of drawing it", async () => {
    installBridge({ get_all_books: () => ({ books: "none" }) });
    renderInWorkspace(<AllBooksPage />);
    expect((await screen.findByRole("alert")).textContent).toContain("Bilgiler yüklenemedi");
  });

  it("shows a failed activation under its own title", async () => {
    installBridge({
      get_all_books: () => ({ books: [overview(5, "Dükkân", "TRY", "0")], totals: [] }),
      set_active_book: () => {
        throw errorReply("book_archived");
      },
    });
    renderInWorkspace(<AllBooksPage />, workspaceOf(ev, [dukkan]));
    await userEvent.click(await screen.findByRole("button", { name: "Aç" }));
    expect((await screen.findByRole("alert")).textContent).toContain("İşlem yapılamadı");
  });
});

describe("books card", () => {
  it("with one book besides the demo book shows no list, only «Başka bir defter aç»", () => {
    installBridge({});
    renderInWorkspace(<BooksCard />, workspaceOf(ev, [book(8, "Demo", { isSample: true }) as Book]));
    expect(screen.queryByRole("list", { name: "Defterler" })).toBeNull();
    expect(screen.getByRole("button", { name: "Başka bir defter aç" })).toBeTruthy();
  });

  it("offers «Aç» only on books neither active nor archived; archived ones keep «Arşivden çıkar» and «Sil»", () => {
    installBridge({});
    const old = book(6, "Eski", { archived: true }) as Book;
    renderInWorkspace(<BooksCard />, workspaceOf(ev, [dukkan, old, book(8, "Demo", { isSample: true }) as Book]));
    const rows = within(screen.getByRole("list", { name: "Defterler" })).getAllByRole("listitem");
    const buttons = (row: HTMLElement) => within(row).getAllByRole("button").map((button) => button.textContent);
    expect(rows).toHaveLength(3);
    expect(within(rows[0]).getByText("Açık")).toBeTruthy();
    expect(buttons(rows[0])).toEqual(["Arşivle", "Sil"]);
    expect(buttons(rows[1])).toEqual(["Aç", "Arşivle", "Sil"]);
    expect(within(rows[2]).getByText("Arşivde")).toBeTruthy();
    expect(buttons(rows[2])).toEqual(["Arşivden çıkar", "Sil"]);
  });

  it("deletes only for the exact name: other letter case stays disabled, surrounding spaces are sent as typed", async () => {
    const stub = installBridge({ delete_book: () => workspaceOf(ev) });
    renderInWorkspace(<BooksCard />, workspaceOf(ev, [dukkan]));
    await userEvent.click(within(screen.getAllByRole("listitem")[1]).getByRole("button", { name: "Sil: Dükkân" }));
    const dialog = await screen.findByRole("dialog", { name: "“Dükkân” defteri kalıcı olarak silinsin mi?" });
    const input = within(dialog).getByLabelText("Onaylamak için defterin adını yazın: Dükkân");
    const confirm = within(dialog).getByRole("button", { name: "Kalıcı olarak sil" }) as HTMLButtonElement;
    expect(confirm.disabled).toBe(true);
    await userEvent.type(input, "dükkân");
    expect(confirm.disabled).toBe(true);
    await userEvent.clear(input);
    await userEvent.type(input, "  Dükkân ");
    expect(confirm.disabled).toBe(false);
    await userEvent.click(confirm);
    await screen.findByText("Defter silindi. Silmeden önce yedeği alındı.");
    expect(stub.callsOf("delete_book")).toEqual([{ bookId: 5, typedName: "  Dükkân " }]);
  });

  it("shows a refused deletion inside the dialog", async () => {
    installBridge({
      delete_book: () => {
        throw errorReply("last_book");
      },
    });
    renderInWorkspace(<BooksCard />, workspaceOf(ev, [dukkan]));
    await userEvent.click(within(screen.getAllByRole("listitem")[1]).getByRole("button", { name: "Sil: Dükkân" }));
    const dialog = await screen.findByRole("dialog");
    await userEvent.type(within(dialog).getByRole("textbox"), "Dükkân");
    await userEvent.click(within(dialog).getByRole("button", { name: "Kalıcı olarak sil" }));
    expect((await within(dialog).findByRole("alert")).textContent).toContain("Defter silinemedi");
  });

  it("creating a book without touching the currency list sends currency null", async () => {
    const stub = installBridge({
      list_profiles: () => [{ id: "business", label: "İşletme", description: "", suggestedBookName: "İşletmem" }],
      list_currencies: () => [
        { code: "TRY", name: "Türk lirası", symbol: "₺" },
        { code: "USD", name: "ABD doları", symbol: "$" },
      ],
      create_book: () => workspaceOf(book(9, "İşletmem") as Book, [ev]),
    });
    renderInWorkspace(<BooksCard />);
    await userEvent.click(screen.getByRole("button", { name: "Başka bir defter aç" }));
    const dialog = await screen.findByRole("dialog", { name: "Başka bir defter aç" });
    await userEvent.click(await within(dialog).findByText("İşletme"));
    await within(dialog).findByLabelText(/Para birimi/);
    await userEvent.click(within(dialog).getByRole("button", { name: "Defteri aç" }));
    await screen.findByText("Yeni defter açıldı.");
    expect(stub.callsOf("create_book")).toEqual([{ profiles: ["business"], name: "İşletmem", currency: null }]);
  });
});

describe("demo-book card", () => {
  it.each([
    [["farmer", "family"], "farmer"],
    [[], "personal"],
  ])("tries the demo with the active book's first purpose (%j gives %s)", async (profiles, expected) => {
    const active = book(4, "Ev", { profiles }) as Book;
    const stub = installBridge({ create_demo: () => workspaceOf(book(8, "Demo", { isSample: true }) as Book, [active]) });
    renderInWorkspace(<DemoBookCard />, workspaceOf(active));
    await userEvent.click(screen.getByRole("button", { name: "Örnek verilerle dene" }));
    await screen.findByRole("button", { name: "Demo defterini kaldır" });
    expect(stub.callsOf("create_demo")).toEqual([{ profile: expected, today: expect.stringMatching(/^\d{4}-\d{2}-\d{2}$/) }]);
  });

  it("removes an existing demo book with its toast, and shows a refusal under the button", async () => {
    let refuse = true;
    installBridge({
      remove_demo: () => {
        if (refuse) throw errorReply("database_closed", {}, "ENVIRONMENT");
        return workspaceOf(ev);
      },
    });
    renderInWorkspace(<DemoBookCard />, workspaceOf(ev, [book(8, "Demo", { isSample: true }) as Book]));
    await userEvent.click(screen.getByRole("button", { name: "Demo defterini kaldır" }));
    expect((await screen.findByRole("alert")).textContent).not.toContain("errors.");
    refuse = false;
    await userEvent.click(screen.getByRole("button", { name: "Demo defterini kaldır" }));
    await screen.findByText("Demo defteri kaldırıldı.");
    expect(screen.getByRole("button", { name: "Örnek verilerle dene" })).toBeTruthy();
  });
});
