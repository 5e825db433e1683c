// The book and category tabs of the settings: when their buttons are offered, what they send, and how replies show.
import { screen, waitFor, within } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { describe, expect, it } from "vitest";
import type { Book } from "../../bridge/shapes";
import { category } from "../../test/ledgerFixtures";
import { renderApp } from "../../test/renderApp";
import { appInfo, book, errorReply, installBridge, type Handler } from "../../test/stubBridge";
import { renderInWorkspace, workspaceOf } from "../../test/workspaceFixtures";
import { profilesChanged, ThisBookCard } from "./BookTab";
import { CategoriesTab } from "./CategoriesTab";

const profiles = [
  { id: "personal", label: "Kişisel", description: "", suggestedBookName: "Ev" },
  { id: "family", label: "Aile", description: "", suggestedBookName: "Aile" },
  { id: "farmer", label: "Çiftçi", description: "", suggestedBookName: "Tarla" },
];

const BUILT_IN = [
  { percent: "1", custom: false },
  { percent: "10", custom: false },
  { percent: "20", custom: false },
];

function bookBackend(overrides: Record<string, Handler> = {}) {
  return installBridge({ list_profiles: () => profiles, list_vat_rates: () => BUILT_IN, ...overrides });
}

describe("this book card", () => {
  it("keeps «Kaydet» disabled for the book's own name with spaces around it, and renames with the text as typed", async () => {
    const ev = book(4, "Ev") as Book;
    const stub = bookBackend({ rename_book: ({ name }) => workspaceOf({ ...ev, name: String(name).trim() }) });
    renderInWorkspace(<ThisBookCard />, workspaceOf(ev));
    const name = screen.getByLabelText("Defterinizin adı");
    const save = screen.getByRole("button", { name: "Kaydet" }) as HTMLButtonElement;
    await userEvent.type(name, "  ");
    await userEvent.type(name, "{Home}  ");
    expect((name as HTMLInputElement).value).toBe("  Ev  ");
    expect(save.disabled).toBe(true);
    await userEvent.clear(name);
    expect(save.disabled).toBe(true);
    await userEvent.type(name, " Ev ve Aile ");
    await userEvent.click(save);
    await screen.findByText("Defterin adı değişti.");
    expect(stub.callsOf("rename_book")).toEqual([{ bookId: 4, name: " Ev ve Aile " }]);
  });

  it.each([
    [["personal"], ["personal"], false],
    [["personal", "family"], ["personal"], true],
    [["family"], ["personal"], true],
    [["family", "personal"], ["personal", "family"], false],
  ])("ticked %j against %j counts as changed: %s", (ticked, current, expected) => {
    expect(profilesChanged(ticked, current)).toBe(expected);
  });

  it("offers «Amacı güncelle» only for another, non-empty set of purposes, and sends them in ticking order", async () => {
    const ev = book(4, "Ev") as Book;
    const stub = bookBackend({ change_profiles: ({ profiles: ids }) => workspaceOf({ ...ev, profiles: ids as string[] }) });
    renderInWorkspace(<ThisBookCard />, workspaceOf(ev));
    const update = screen.getByRole("button", { name: "Amacı güncelle" }) as HTMLButtonElement;
    await userEvent.click(await screen.findByLabelText("Çiftçi"));
    expect(update.disabled).toBe(false);
    await userEvent.click(screen.getByLabelText("Çiftçi"));
    expect(update.disabled).toBe(true);
    await userEvent.click(screen.getByLabelText("Kişisel"));
    expect(update.disabled).toBe(true);
    await userEvent.click(screen.getByLabelText("Çiftçi"));
    await userEvent.click(screen.getByLabelText("Aile"));
    await userEvent.click(update);
    await screen.findByText("Kullanım amacı güncellendi. Kayıtlarınız olduğu gibi duruyor.");
    expect(stub.callsOf("change_profiles")).toEqual([{ bookId: 4, profiles: ["farmer", "family"] }]);
  });

  it("turning VAT on shows the editor with the built-in rates, which have no «Kaldır»; a custom rate is added and removed", async () => {
    const ev = book(4, "Ev") as Book;
    let rates = BUILT_IN;
    const stub = bookBackend({
      set_vat_enabled: ({ enabled }) => workspaceOf({ ...ev, vatEnabled: Boolean(enabled) }),
      list_vat_rates: () => rates,
      add_vat_rate: ({ percent }) => (rates = [...BUILT_IN, { percent: String(percent), custom: true }]),
      remove_vat_rate: () => (rates = BUILT_IN),
    });
    renderInWorkspace(<ThisBookCard />, workspaceOf(ev));
    expect(screen.queryByText("KDV oranları")).toBeNull();
    await userEvent.click(screen.getByLabelText("Kayıt eklerken KDV alanlarını göster"));
    const list = await screen.findByRole("list", { name: "Seçilebilen KDV oranları" });
    expect(within(list).getAllByRole("listitem").map((item) => item.textContent)).toEqual(["%1", "%10", "%20"]);
    expect(within(list).queryByRole("button")).toBeNull();

    const input = screen.getByLabelText("Yeni oran (%)");
    await userEvent.type(input, " 12,5 {Enter}");
    await screen.findByText("KDV oranı eklendi.");
    expect(stub.callsOf("add_vat_rate")).toEqual([{ bookId: 4, percent: "12,5" }]);
    expect((input as HTMLInputElement).value).toBe("");
    await userEvent.click(screen.getByRole("button", { name: "Kaldır: %12,5" }));
    await screen.findByText("KDV oranı kaldırıldı. Bu oranla yapılmış kayıtlar değişmedi.");
    expect(within(screen.getByRole("list", { name: "Seçilebilen KDV oranları" })).getAllByRole("listitem")).toHaveLength(3);
    expect(stub.callsOf("list_vat_rates")).toHaveLength(1);
  });

  it("shows a refused rate in the message table's words under the editor", async () => {
    bookBackend({
      add_vat_rate: () => {
        throw errorReply("invalid_tax_rate", {}, "VALIDATION");
      },
    });
    renderInWorkspace(<ThisBookCard />, workspaceOf(book(4, "Ev", { vatEnabled: true }) as Book));
    await userEvent.type(await screen.findByLabelText("Yeni oran (%)"), "250");
    await userEvent.click(screen.getByRole("button", { name: "Oran ekle" }));
    const alert = await screen.findByRole("alert");
    expect(alert.textContent).not.toBe("");
    expect(alert.textContent).not.toContain("errors.");
  });
});

describe("menu modules", () => {
  it("hiding a module removes its menu entry at once, and ticking it again brings it back", async () => {
    let visible = true;
    const workspace = () => ({
      setupComplete: true,
      activeBook: book(4, "Ev"),
      books: [book(4, "Ev")],
      modules: [
        { id: "accounts", visible: true },
        { id: "farm", visible },
      ],
    });
    const stub = installBridge({
      get_lock_status: () => ({ enabled: false, locked: false, waitSeconds: 0 }),
      get_workspace: workspace,
      get_app_info: () => appInfo,
      run_recurring: () => ({ posted: 0, locked: 0, failed: 0 }),
      list_profiles: () => profiles,
      set_module_visible: (args) => {
        visible = Boolean(args.visible);
        return workspace();
      },
    });
    window.localStorage.setItem("ov.ui.sidebarCollapsed", "false");
    renderApp("#/settings");
    const nav = within(await screen.findByRole("navigation", { name: "Ana menü" }));
    expect(nav.getByRole("link", { name: "Tarla ve Üretim" })).toBeTruthy();
    await userEvent.click(await screen.findByLabelText("Tarla ve Üretim"));
    await waitFor(() => expect(nav.queryByRole("link", { name: "Tarla ve Üretim" })).toBeNull());
    expect(stub.callsOf("set_module_visible")).toEqual([{ bookId: 4, module: "farm", visible: false }]);
    await userEvent.click(screen.getByLabelText("Tarla ve Üretim"));
    await nav.findByRole("link", { name: "Tarla ve Üretim" });
  });
});

function categoryBackend(expense: unknown[], overrides: Record<string, Handler> = {}) {
  return installBridge({
    list_categories: ({ income }) => (income ? [category(50, "Maaş")] : expense),
    add_category: () => category(99, "Yeni"),
    rename_category: () => null,
    set_category_archived: () => null,
    merge_category: () => 3,
    ...overrides,
  });
}

describe("categories tab", () => {
  it("offers merging only with entries and subcategories only under top-level rows; the merge never offers the source", async () => {
    categoryBackend([
      category(5, "Market", { entryCount: 3 }),
      category(9, "Meyve", { parentId: 5, entryCount: 2 }),
      category(7, "Kira"),
    ]);
    renderInWorkspace(<CategoriesTab />);
    const list = await screen.findByRole("list", { name: "Gider kategorileri" });
    await within(list).findByText("Market");
    expect(within(list).getByText("3 kayıt")).toBeTruthy();
    expect(within(list).queryByRole("button", { name: "Birleştir: Kira" })).toBeNull();
    expect(within(list).queryByRole("button", { name: "Alt kategori ekle: Meyve" })).toBeNull();
    expect(within(list).getByRole("button", { name: "Alt kategori ekle: Kira" })).toBeTruthy();
    await userEvent.click(within(list).getByRole("button", { name: "Birleştir: Meyve" }));
    const dialog = await screen.findByRole("dialog", { name: "“Meyve” başka bir kategoriyle birleştirilsin mi?" });
    expect(within(dialog).getAllByRole("option").map((option) => option.textContent)).toEqual(["Bir kategori seçin", "Market", "Kira"]);
  });

  it("shows the refusal of merging a category with subcategories inside the dialog", async () => {
    const stub = categoryBackend(
      [category(5, "Market", { entryCount: 3 }), category(9, "Meyve", { parentId: 5 }), category(7, "Kira")],
      {
        merge_category: () => {
          throw errorReply("category_has_children");
        },
      },
    );
    renderInWorkspace(<CategoriesTab />);
    await userEvent.click(await screen.findByRole("button", { name: "Birleştir: Market" }));
    const dialog = await screen.findByRole("dialog");
    const merge = within(dialog).getByRole("button", { name: "Birleştir" }) as HTMLButtonElement;
    expect(merge.disabled).toBe(true);
    await userEvent.selectOptions(within(dialog).getByLabelText("Kayıtlar hangi kategoriye taşınsın?"), "Kira");
    await userEvent.click(merge);
    const notice = await within(dialog).findByRole("alert");
    expect(notice.textContent).toContain("İşlem yapılamadı");
    expect(notice.textContent).not.toContain("errors.");
    expect(stub.callsOf("merge_category")).toEqual([{ bookId: 4, fromId: 5, intoId: 7 }]);
  });

  it("archiving and «Geri al» in the toast bring the category back with its own toast", async () => {
    const stub = categoryBackend([category(7, "Kira")]);
    renderInWorkspace(<CategoriesTab />);
    await userEvent.click(await screen.findByRole("button", { name: "Arşivle: Kira" }));
    await screen.findByText("Kategori arşivlendi. Kayıtları olduğu gibi duruyor.");
    await userEvent.click(screen.getByRole("button", { name: "Geri al" }));
    await screen.findByText("Kategori arşivden çıkarıldı.");
    expect(stub.callsOf("set_category_archived")).toEqual([
      { bookId: 4, categoryId: 7, archived: true },
      { bookId: 4, categoryId: 7, archived: false },
    ]);
  });

  it("adds top-level and child categories of the side shown, renames in place, and lists archived ones under their parent", async () => {
    const stub = categoryBackend([
      category(5, "Market"),
      category(9, "Meyve", { parentId: 5, archived: true }),
    ]);
    renderInWorkspace(<CategoriesTab />);
    await userEvent.click(await screen.findByRole("button", { name: "Alt kategori ekle: Market" }));
    await userEvent.type(screen.getByLabelText("Market kategorisine eklenecek alt kategorinin adı"), "Sebze");
    await userEvent.click(within(screen.getByRole("list", { name: "Gider kategorileri" })).getByRole("button", { name: "Ekle" }));
    await screen.findByText("Kategori eklendi.");
    await userEvent.click(screen.getByRole("button", { name: "Adını değiştir: Market" }));
    const rename = screen.getByLabelText("Market kategorisinin yeni adı") as HTMLInputElement;
    expect(rename.value).toBe("Market");
    await userEvent.type(rename, " Alışverişi");
    await userEvent.click(screen.getByRole("button", { name: "Kaydet" }));
    await screen.findByText("Kategorinin adı değişti.");

    const archived = screen.getByRole("list", { name: "Arşivdeki kategoriler" });
    expect(within(archived).getByText("Market › Meyve")).toBeTruthy();

    await userEvent.click(screen.getByText("Gelir kategorileri"));
    await screen.findByRole("list", { name: "Gelir kategorileri" });
    await userEvent.type(screen.getByRole("textbox", { name: "Yeni kategori" }), "Kira geliri");
    await userEvent.click(screen.getByRole("button", { name: "Ekle" }));
    await screen.findByText("Kategori eklendi.");
    expect((screen.getByRole("textbox", { name: "Yeni kategori" }) as HTMLInputElement).value).toBe("");
    expect(stub.callsOf("add_category")).toEqual([
      { bookId: 4, income: false, name: "Sebze", parentId: 5 },
      { bookId: 4, income: true, name: "Kira geliri", parentId: null },
    ]);
    expect(stub.callsOf("rename_category")).toEqual([{ bookId: 4, categoryId: 5, name: "Market Alışverişi" }]);
  });
});
