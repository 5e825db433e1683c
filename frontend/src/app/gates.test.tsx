// The gates choose the whole window from the lock status and the workspace: lock, start failure, setup or main layout.
import { act, screen, waitFor } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { afterEach, describe, expect, it, vi } from "vitest";
import { dashboard, row } from "../test/ledgerFixtures";
import { appInfo, book, errorReply, heldReply, installBridge, type Handler } from "../test/stubBridge";
import { renderApp } from "../test/renderApp";

const unlocked = () => ({ enabled: false, locked: false, waitSeconds: 0 });
const profiles = () => [
  { id: "personal", label: "Kişisel", description: "Ev bütçesi", suggestedBookName: "Evim" },
  { id: "family", label: "Aile", description: "Aile bütçesi", suggestedBookName: "Ailemiz" },
];
const oneBook = (extra: Record<string, unknown> = {}) => ({
  setupComplete: true,
  activeBook: book(1, "Ev"),
  books: [book(1, "Ev")],
  modules: [],
  ...extra,
});
const noBook = () => ({ setupComplete: false, activeBook: null, books: [], modules: [] });

function backend(overrides: Record<string, Handler> = {}) {
  return installBridge({
    get_lock_status: unlocked,
    get_workspace: () => oneBook(),
    get_app_info: () => appInfo,
    list_profiles: profiles,
    run_recurring: () => ({ posted: 0, locked: 0, failed: 0 }),
    ...overrides,
  });
}

describe("root and workspace gates", () => {
  it("shows the main layout when a book is active", async () => {
    backend();
    renderApp();
    expect(await screen.findByRole("navigation", { name: "Ana menü" })).toBeTruthy();
    expect(screen.getByRole("heading", { level: 1, name: "Ana Sayfa" })).toBeTruthy();
    await waitFor(() => expect(document.title).toBe("Ana Sayfa · Orvanta"));
  });

  it("shows the first-run setup when no book is active, even after setup was once completed", async () => {
    backend({ get_workspace: () => ({ ...noBook(), setupComplete: true }) });
    renderApp();
    expect(await screen.findByRole("heading", { name: "Orvanta'ya hoş geldiniz" })).toBeTruthy();
    await waitFor(() => expect(document.title).toBe("Orvanta'ya hoş geldiniz · Orvanta"));
  });

  it("shows only the lock screen while locked and calls no ledger command", async () => {
    const stub = backend({ get_lock_status: () => ({ enabled: true, locked: true, waitSeconds: 0 }) });
    renderApp();
    expect(await screen.findByRole("heading", { name: "Orvanta kilitli" })).toBeTruthy();
    expect(screen.queryByRole("navigation", { name: "Ana menü" })).toBeNull();
    expect(stub.calls.map((call) => call.name)).toEqual(["get_lock_status"]);
  });

  it("treats a failed lock-status call as unlocked", async () => {
    backend({
      get_lock_status: () => {
        throw errorReply("database_open_failed", {}, "ENVIRONMENT");
      },
    });
    renderApp();
    expect(await screen.findByRole("navigation", { name: "Ana menü" })).toBeTruthy();
  });

  it("shows the start failure with the error's sentence when the workspace cannot be read", async () => {
    backend({
      get_workspace: () => {
        throw errorReply("database_newer_than_app", {}, "ENVIRONMENT");
      },
    });
    renderApp();
    expect(await screen.findByText("Program verilerinizi açamadı")).toBeTruthy();
    expect(
      screen.getByText(
        "Verileriniz bu programın daha yeni bir sürümüyle kaydedilmiş. Verilerinize dokunulmadı. Programın güncel sürümünü kurun.",
      ),
    ).toBeTruthy();
    expect(screen.getByRole("button", { name: "Yedekten geri yükle" })).toBeTruthy();
  });

  it("outside the shell shows the start failure with the unreachable back end's sentence", async () => {
    renderApp();
    expect(await screen.findByText("Program verilerinizi açamadı")).toBeTruthy();
    expect(
      screen.getByText("Program arka ucuna ulaşılamıyor. Verilerinize dokunulmadı. Programı kapatıp yeniden açın."),
    ).toBeTruthy();
  });

  it("a malformed workspace reply shows the invalid response sentence", async () => {
    backend({ get_workspace: () => ({ setupComplete: true, books: [], modules: [] }) });
    renderApp();
    expect(await screen.findByText(/Programdan beklenmeyen bir yanıt geldi/)).toBeTruthy();
  });

  it("retrying after a start failure reaches the main layout once the workspace reads", async () => {
    let fail = true;
    backend({
      get_workspace: () => {
        if (fail) throw errorReply("database_open_failed", {}, "ENVIRONMENT");
        return oneBook();
      },
    });
    renderApp();
    await screen.findByText("Program verilerinizi açamadı");
    fail = false;
    await userEvent.click(screen.getByRole("button", { name: "Yeniden dene" }));
    expect(await screen.findByRole("navigation", { name: "Ana menü" })).toBeTruthy();
  });

  it("restoring a backup from the start failure passes on without another get_workspace", async () => {
    const stub = backend({
      get_workspace: () => {
        throw errorReply("database_integrity_failed", {}, "INTEGRITY");
      },
      pick_backup_file: () => ({ path: "/yedek/a.ovyedek", manifest: { createdAt: "2026-11-26T11:05:00Z", entryCount: 1250 } }),
      restore_backup: () => oneBook(),
    });
    renderApp();
    await userEvent.click(await screen.findByRole("button", { name: "Yedekten geri yükle" }));
    expect(stub.callsOf("pick_backup_file")).toEqual([
      { title: "Geri yüklenecek yedek dosyasını seçin", filterName: "Orvanta yedeği" },
    ]);
    expect(await screen.findByText("Bu yedek geri yüklensin mi?")).toBeTruthy();
    expect(screen.getByText(/1\.250 kayıtlık yedek geri yüklenecek/)).toBeTruthy();
    const workspaceCalls = stub.callsOf("get_workspace").length;
    await userEvent.click(screen.getByRole("button", { name: "Geri yükle" }));
    expect(await screen.findByRole("navigation", { name: "Ana menü" })).toBeTruthy();
    expect(stub.callsOf("restore_backup")).toEqual([{ path: "/yedek/a.ovyedek" }]);
    expect(stub.callsOf("get_workspace")).toHaveLength(workspaceCalls);
  });

  it("a cancelled backup pick does nothing, a failed restore shows its sentence", async () => {
    const cancelled = heldReply();
    const picked = { path: "/y.ovyedek", manifest: { createdAt: "2026-01-02T08:00:00Z", entryCount: 3 } };
    const stub = backend({
      get_workspace: () => {
        throw errorReply("database_open_failed", {}, "ENVIRONMENT");
      },
      pick_backup_file: (args) => (stub.callsOf("pick_backup_file").length === 1 ? cancelled.handler(args) : picked),
      restore_backup: () => {
        throw errorReply("backup_corrupt", {}, "INTEGRITY");
      },
    });
    renderApp();
    const pick = await screen.findByRole<HTMLButtonElement>("button", { name: "Yedekten geri yükle" });
    await userEvent.click(pick);
    await waitFor(() => expect(pick.disabled).toBe(true));
    cancelled.answer(null);
    // Free again only once the cancelled pick is handled: a click before that would be lost on the disabled button.
    await waitFor(() => expect(pick.disabled).toBe(false));
    expect(screen.queryByText("Bu yedek geri yüklensin mi?")).toBeNull();
    await userEvent.click(pick);
    await userEvent.click(await screen.findByRole("button", { name: "Geri yükle" }));
    expect(await screen.findByText("İşlem yapılamadı")).toBeTruthy();
    expect(screen.getByText(/Bu yedek dosyası bozuk ya da eksik/)).toBeTruthy();
  });

  it("a backup whose creation time cannot be read still opens the confirmation with the time as sent", async () => {
    backend({
      get_workspace: () => {
        throw errorReply("database_open_failed", {}, "ENVIRONMENT");
      },
      pick_backup_file: () => ({ path: "/y.ovyedek", manifest: { createdAt: "dün", entryCount: 4 } }),
    });
    renderApp();
    await userEvent.click(await screen.findByRole("button", { name: "Yedekten geri yükle" }));
    expect(await screen.findByText(/^dün tarihli, 4 kayıtlık yedek geri yüklenecek/)).toBeTruthy();
  });

  it("an app_locked answer while the main layout is shown brings the lock screen", async () => {
    let locked = false;
    backend({
      get_lock_status: () => ({ enabled: true, locked, waitSeconds: 0 }),
      set_active_book: () => {
        locked = true;
        throw errorReply("app_locked", {}, "BUSINESS_RULE");
      },
      get_workspace: () => ({ ...oneBook(), books: [book(1, "Ev"), book(2, "Dükkân")] }),
    });
    renderApp();
    const switcher = await screen.findByLabelText("Defter");
    await userEvent.selectOptions(switcher, "2");
    expect(await screen.findByRole("heading", { name: "Orvanta kilitli" })).toBeTruthy();
  });

  it("unlocking returns to the workspace gate and fetches the workspace anew", async () => {
    let locked = true;
    const stub = backend({
      get_lock_status: () => ({ enabled: true, locked, waitSeconds: 0 }),
      unlock_app: () => {
        locked = false;
        return { enabled: true, locked: false, waitSeconds: 0 };
      },
    });
    renderApp();
    await userEvent.type(await screen.findByLabelText("Parola"), "gizli-parola");
    await userEvent.click(screen.getByRole("button", { name: "Kilidi aç" }));
    expect(await screen.findByRole("navigation", { name: "Ana menü" })).toBeTruthy();
    expect(stub.callsOf("unlock_app")).toEqual([{ password: "gizli-parola" }]);
    expect(stub.callsOf("get_workspace").length).toBeGreaterThanOrEqual(1);
  });

  it("the first-run setup creates the book and passes to the main layout from the reply alone", async () => {
    const stub = backend({
      get_workspace: noBook,
      complete_setup: () => ({ ...oneBook(), activeBook: book(5, "Ailemiz"), books: [book(5, "Ailemiz")] }),
    });
    renderApp();
    await userEvent.click(await screen.findByLabelText(/Aile/));
    expect((screen.getByLabelText("Defterinizin adı") as HTMLInputElement).value).toBe("Ailemiz");
    await userEvent.click(screen.getByRole("button", { name: "Başla" }));
    expect(await screen.findByRole("navigation", { name: "Ana menü" })).toBeTruthy();
    expect(stub.callsOf("complete_setup")).toEqual([{ profiles: ["family"], name: "Ailemiz" }]);
    await act(async () => {});
    expect(stub.callsOf("get_workspace")).toHaveLength(1);
  });
});

describe("the home screen at start", () => {
  afterEach(() => vi.useRealTimers());

  it("asks for its figures once and lists the recent entries", async () => {
    const stub = backend({
      get_dashboard: () => dashboard({ recent: [row(7, { description: "Ekmek" })] }),
      get_backup_status: () => ({ lastFailureAt: null }),
    });
    renderApp();
    expect(await screen.findByText("Ekmek")).toBeTruthy();
    expect(screen.getByRole("navigation", { name: "Ana menü" })).toBeTruthy();
    await waitFor(() => expect(stub.callsOf("run_recurring")).toHaveLength(1));
    expect(stub.callsOf("get_dashboard")).toHaveLength(1);
  });

  it("asks for its figures once even when the machine stalls before the home takes them, and again on the next visit", async () => {
    vi.useFakeTimers({ toFake: ["Date"] });
    vi.setSystemTime(new Date(2026, 10, 26, 12, 0, 0));
    const stub = backend({ get_dashboard: () => dashboard(), get_backup_status: () => ({ lastFailureAt: null }) });
    const { queryClient, router } = renderApp();
    // A busy machine: the clock moves on by seconds after the figures are in and before the shown home mounts on them.
    queryClient.getQueryCache().subscribe((event) => {
      if (event.type === "updated" && event.action.type === "success" && event.query.queryKey[0] === "dashboard") {
        vi.setSystemTime(Date.now() + 5000);
      }
    });
    expect(await screen.findByRole("navigation", { name: "Ana menü" })).toBeTruthy();
    await waitFor(() => expect(stub.callsOf("run_recurring")).toHaveLength(1));
    expect(stub.callsOf("get_dashboard")).toEqual([{ bookId: 1, today: "2026-11-26" }]);
    await act(() => router.navigate("/help"));
    await act(() => router.navigate("/"));
    await waitFor(() => expect(stub.callsOf("get_dashboard")).toHaveLength(2));
  });

  it("shows the frame while figures that are slow to come are still on their way", async () => {
    const stub = backend({ get_dashboard: () => new Promise(() => undefined), get_backup_status: () => ({ lastFailureAt: null }) });
    renderApp();
    expect(await screen.findByRole("navigation", { name: "Ana menü" })).toBeTruthy();
    expect(screen.getByRole("button", { name: "Gelir ekle" })).toBeTruthy();
    expect(stub.callsOf("get_dashboard")).toHaveLength(1);
  });

  it("opened on another screen, asks for no figures", async () => {
    const stub = backend({ list_parties: () => [] });
    renderApp("#/people");
    expect(await screen.findByRole("navigation", { name: "Ana menü" })).toBeTruthy();
    expect(stub.callsOf("get_dashboard")).toHaveLength(0);
  });
});

