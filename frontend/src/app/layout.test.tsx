// The main layout: menu entries per book, page and window titles, demo banner, book switcher and shortcuts.
import { act, fireEvent, screen, waitFor, within } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { describe, expect, it } from "vitest";
import { dashboard } from "../test/ledgerFixtures";
import { appInfo, book, errorReply, heldReply, installBridge, type Handler } from "../test/stubBridge";
import { renderApp } from "../test/renderApp";

function backend(workspace: Record<string, unknown>, overrides: Record<string, Handler> = {}) {
  return installBridge({
    get_lock_status: () => ({ enabled: false, locked: false, waitSeconds: 0 }),
    get_workspace: () => workspace,
    get_app_info: () => appInfo,
    run_recurring: () => ({ posted: 0, locked: 0, failed: 0 }),
    // The home page at "/" reads these; a quiet answer keeps its own notices out of the frame's checks.
    get_dashboard: () => dashboard(),
    get_backup_status: () => ({ lastFailureAt: null }),
    ...overrides,
  });
}

const ws = (extra: Record<string, unknown> = {}) => ({
  setupComplete: true,
  activeBook: book(1, "Ev"),
  books: [book(1, "Ev")],
  modules: [],
  ...extra,
});

async function menu() {
  return within(await screen.findByRole("navigation", { name: "Ana menü" }));
}

function linkNames(nav: ReturnType<typeof within>) {
  return nav.getAllByRole("link").map((link: HTMLElement) => link.textContent || link.getAttribute("aria-label"));
}

describe("menu entries", () => {
  it("shows every entry but the all-books page for a single book, in order and with the version", async () => {
    window.localStorage.setItem("ov.ui.sidebarCollapsed", "false");
    backend(ws());
    renderApp();
    const nav = await menu();
    expect(linkNames(nav)).toEqual([
      "Ana Sayfa",
      "Gelirler",
      "Giderler",
      "Hesaplar",
      "Borç ve Alacak",
      "Krediler",
      "Kişiler",
      "Takvim",
      "Düzenli İşlemler",
      "Bütçe",
      "Tarla ve Üretim",
      "Hayvancılık",
      "Faaliyetler",
      "Birikim Hedefleri",
      "Altın",
      "Raporlar",
      "Excel'den Aktar",
      "Ayarlar",
      "Yardım",
    ]);
    expect(await screen.findByText("Sürüm 1.4.0")).toBeTruthy();
  });

  it("with one real book and the demo book hides all books but shows the switcher with both", async () => {
    window.localStorage.setItem("ov.ui.sidebarCollapsed", "false");
    const demo = book(2, "Demo", { isSample: true });
    backend(ws({ books: [book(1, "Ev"), demo] }));
    renderApp();
    const nav = await menu();
    expect(nav.queryByRole("link", { name: "Tüm Defterler" })).toBeNull();
    const switcher = screen.getByLabelText("Defter");
    expect(within(switcher).getAllByRole("option").map((o) => o.textContent)).toEqual(["Ev", "Demo"]);
  });

  it("shows all books with two real books, but never counts archived ones", async () => {
    window.localStorage.setItem("ov.ui.sidebarCollapsed", "false");
    backend(ws({ books: [book(1, "Ev"), book(2, "Dükkân"), book(3, "Eski", { archived: true })] }));
    renderApp();
    expect((await menu()).getByRole("link", { name: "Tüm Defterler" })).toBeTruthy();
    expect(within(screen.getByLabelText("Defter")).getAllByRole("option")).toHaveLength(2);
  });

  it("hides a module's entry but keeps its route, titled as not found", async () => {
    window.localStorage.setItem("ov.ui.sidebarCollapsed", "false");
    backend(ws({ modules: [{ id: "debts", visible: false }, { id: "gold", visible: true }] }));
    renderApp("#/debts");
    const nav = await menu();
    expect(nav.queryByRole("link", { name: "Borç ve Alacak" })).toBeNull();
    expect(nav.getByRole("link", { name: "Altın" })).toBeTruthy();
    expect(await screen.findByRole("button", { name: "Alacak ekle" })).toBeTruthy();
    await waitFor(() => expect(document.title).toBe("Sayfa bulunamadı · Orvanta"));
  });

  it.each([
    [["freelancer"], "İşler"],
    [["ecommerce"], "Satış Kanalları"],
    [["freelancer", "ecommerce"], "Faaliyetler"],
    [["freelancer", "business"], "Faaliyetler"],
    [[], "Faaliyetler"],
  ])("a book with the purposes %j names the activities entry %s", async (profiles, label) => {
    window.localStorage.setItem("ov.ui.sidebarCollapsed", "false");
    backend(ws({ activeBook: book(1, "Ev", { profiles }), books: [book(1, "Ev", { profiles })] }));
    renderApp("#/activities");
    expect((await menu()).getByRole("link", { name: label })).toBeTruthy();
    expect(screen.getByRole("heading", { level: 1, name: label })).toBeTruthy();
  });
});

describe("titles and routes", () => {
  it.each([
    ["#/", "Ana Sayfa"],
    ["#/income", "Gelirler"],
    ["#/income/", "Gelirler"],
    ["#/settings?tab=about", "Ayarlar"],
    ["#/help", "Yardım"],
    ["#/no-such-screen", "Sayfa bulunamadı"],
  ])("%s is titled %s", async (hash, title) => {
    backend(ws());
    renderApp(hash);
    expect(await screen.findByRole("heading", { level: 1, name: title })).toBeTruthy();
    await waitFor(() => expect(document.title).toBe(`${title} · Orvanta`));
  });

  it("draws the not-found page inside the layout for an unknown address", async () => {
    backend(ws());
    renderApp("#/yok/boyle");
    expect(await screen.findByText("Aradığınız ekran bu sürümde yok.")).toBeTruthy();
    expect(screen.getByRole("link", { name: "Ana sayfaya dön" }).getAttribute("href")).toBe("#/");
  });
});

describe("demo banner", () => {
  it.each([
    [true, "Demo defterini kaldır"],
    [false, "Demoyu kaldır ve kendi defterimi oluştur"],
  ])("with setupComplete %s reads %s", async (setupComplete, label) => {
    const demo = book(2, "Demo", { isSample: true });
    backend(ws({ setupComplete, activeBook: demo, books: [demo] }));
    renderApp();
    expect(await screen.findByText("Demo defterindesiniz")).toBeTruthy();
    expect(screen.getByRole("button", { name: label })).toBeTruthy();
    expect(screen.getByText("Demo", { selector: "[data-slot=badge]" })).toBeTruthy();
  });

  it("removing the last book leads to the setup; a failure shows its sentence in the banner", async () => {
    const demo = book(2, "Demo", { isSample: true });
    let fail = true;
    backend(ws({ setupComplete: false, activeBook: demo, books: [demo] }), {
      remove_demo: () => {
        if (fail) throw errorReply("database_error", {}, "UNEXPECTED");
        return { setupComplete: false, activeBook: null, books: [], modules: [] };
      },
      list_profiles: () => [],
    });
    renderApp();
    const button = await screen.findByRole("button", { name: "Demoyu kaldır ve kendi defterimi oluştur" });
    await userEvent.click(button);
    expect(await screen.findByText(/Kayıt sırasında beklenmeyen bir sorun oluştu/)).toBeTruthy();
    fail = false;
    await userEvent.click(button);
    expect(await screen.findByRole("heading", { name: "Orvanta'ya hoş geldiniz" })).toBeTruthy();
  });
});

describe("book switcher", () => {
  it("switches through set_active_book and follows the reply; a failure keeps the active book", async () => {
    const books = [book(1, "Ev"), book(2, "Dükkân")];
    const refused = heldReply();
    const stub = backend(ws({ books }), {
      set_active_book: (args) => (args.bookId === 1 ? refused.handler(args) : ws({ books, activeBook: books.find((b) => b.id === args.bookId) })),
    });
    renderApp();
    const switcher = (await screen.findByLabelText("Defter")) as HTMLSelectElement;
    await userEvent.selectOptions(switcher, "2");
    await waitFor(() => expect(switcher.value).toBe("2"));
    expect(stub.callsOf("set_active_book")).toEqual([{ bookId: 2 }]);
    await userEvent.selectOptions(switcher, "1");
    // While the switch runs the list shows the book chosen and stays enabled, so that it keeps the focus.
    await waitFor(() => expect(switcher.getAttribute("aria-busy")).toBe("true"));
    expect(switcher.disabled).toBe(false);
    expect(switcher.value).toBe("1");
    refused.refuse(errorReply("book_archived"));
    await waitFor(() => expect(switcher.getAttribute("aria-busy")).toBeNull());
    await waitFor(() => expect(switcher.value).toBe("2"));
    expect(stub.callsOf("set_active_book")).toHaveLength(2);
    expect(screen.queryByRole("alert")).toBeNull();
  });

  it("sends a book chosen while a switch runs once that switch is done, the last choice last", async () => {
    const books = [book(1, "Ev"), book(2, "Dükkân"), book(3, "Tarla")];
    const first = heldReply();
    const stub = backend(ws({ books }), {
      set_active_book: (args) =>
        args.bookId === 2 ? first.handler(args) : ws({ books, activeBook: books.find((b) => b.id === args.bookId) }),
    });
    renderApp();
    const switcher = (await screen.findByLabelText("Defter")) as HTMLSelectElement;
    await userEvent.selectOptions(switcher, "2");
    await waitFor(() => expect(stub.callsOf("set_active_book")).toEqual([{ bookId: 2 }]));
    await userEvent.selectOptions(switcher, "3");
    expect(switcher.value).toBe("3");
    expect(stub.callsOf("set_active_book")).toHaveLength(1);
    first.answer(ws({ books, activeBook: books[1] }));
    await waitFor(() => expect(stub.callsOf("set_active_book")).toEqual([{ bookId: 2 }, { bookId: 3 }]));
    await waitFor(() => expect(switcher.getAttribute("aria-busy")).toBeNull());
    expect(switcher.value).toBe("3");
  });
});

describe("sidebar and shortcuts", () => {
  it("starts collapsed on a narrow window with nothing stored, and Ctrl+B toggles and stores it", async () => {
    window.innerWidth = 1200;
    backend(ws());
    renderApp();
    const toggle = await screen.findByRole("button", { name: "Menüyü genişlet" });
    expect(toggle.getAttribute("aria-expanded")).toBe("false");
    fireEvent.keyDown(window, { key: "b", ctrlKey: true, shiftKey: true });
    expect(screen.getByRole("button", { name: "Menüyü genişlet" })).toBeTruthy();
    fireEvent.keyDown(window, { key: "B", ctrlKey: true });
    expect(screen.getByRole("button", { name: "Menüyü daralt" }).getAttribute("aria-expanded")).toBe("true");
    expect(window.localStorage.getItem("ov.ui.sidebarCollapsed")).toBe("false");
    window.innerWidth = 1024;
  });

  it("starts expanded on a wide window with nothing stored, and a stored value wins over the width", async () => {
    window.innerWidth = 1440;
    backend(ws());
    const first = renderApp();
    expect(await screen.findByRole("button", { name: "Menüyü daralt" })).toBeTruthy();
    first.unmount();
    window.localStorage.setItem("ov.ui.sidebarCollapsed", "true");
    renderApp();
    expect(await screen.findByRole("button", { name: "Menüyü genişlet" })).toBeTruthy();
    window.innerWidth = 1024;
  });

  it("collapsed links keep their labels as accessible names", async () => {
    window.localStorage.setItem("ov.ui.sidebarCollapsed", "true");
    backend(ws());
    renderApp();
    const nav = await menu();
    expect(nav.getByRole("link", { name: "Gelirler" }).textContent).toBe("");
  });

  it("Ctrl+, opens the settings and Ctrl+1 goes home; Alt makes them do nothing", async () => {
    backend(ws());
    const { router } = renderApp("#/help");
    await screen.findByRole("heading", { level: 1, name: "Yardım" });
    // A navigation would finish after the key press returns: the check waits for it to have had its chance.
    await act(async () => {
      fireEvent.keyDown(window, { key: ",", ctrlKey: true, altKey: true });
    });
    expect(router.state.location.pathname).toBe("/help");
    expect(screen.getByRole("heading", { level: 1, name: "Yardım" })).toBeTruthy();
    act(() => {
      fireEvent.keyDown(window, { key: ",", ctrlKey: true });
    });
    expect(await screen.findByRole("heading", { level: 1, name: "Ayarlar" })).toBeTruthy();
    act(() => {
      fireEvent.keyDown(window, { key: "1", metaKey: true });
    });
    expect(await screen.findByRole("heading", { level: 1, name: "Ana Sayfa" })).toBeTruthy();
  });

  it("the home entry is current only on the home address", async () => {
    window.localStorage.setItem("ov.ui.sidebarCollapsed", "false");
    backend(ws());
    renderApp("#/income");
    const nav = await menu();
    expect(nav.getByRole("link", { name: "Ana Sayfa" }).getAttribute("aria-current")).toBeNull();
    expect(nav.getByRole("link", { name: "Gelirler" }).getAttribute("aria-current")).toBe("page");
  });
});
