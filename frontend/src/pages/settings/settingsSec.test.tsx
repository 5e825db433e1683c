// The backup tab and the application-lock card: what they send, what they show, and how replies and failures land.
import { screen, waitFor, within } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { describe, expect, it } from "vitest";
import { useLockStatus } from "../../app/hooks";
import { byteSizeText, type BackupStatus } from "../../bridge/api_settings_sec";
import { formatDateTime, todayLocal } from "../../format/dates";
import { renderWithProviders } from "../../test/renderWithProviders";
import { book, errorReply, installBridge, type Handler } from "../../test/stubBridge";
import { AppLockCard } from "./AppLockCard";
import { BackupTab } from "./BackupTab";

const SETTINGS = { autoEnabled: true, frequencyDays: 7, keepDays: 90, maxTotalMb: 500, location: null };

function backupStatus(extra: Partial<BackupStatus> = {}): BackupStatus {
  return {
    settings: { ...SETTINGS },
    location: "/home/ayse/.local/share/orvanta/backups/auto",
    lastBackupAt: null,
    lastBackupDate: null,
    lastBackupFile: null,
    backupCount: 0,
    totalBytes: 0,
    sameDiskAsData: false,
    locationLooksSynced: false,
    lastFailureAt: null,
    lastFailureCode: null,
    ...extra,
  };
}

/** A back end whose save answers with the settings it was sent, as the real one does. */
function backupBackend(status: BackupStatus, overrides: Record<string, Handler> = {}) {
  return installBridge({
    get_backup_status: () => status,
    save_backup_settings: ({ settings }) => backupStatus({ ...status, settings: settings as BackupStatus["settings"] }),
    get_lock_status: () => ({ enabled: false, locked: false, waitSeconds: 0 }),
    ...overrides,
  });
}

const picked = {
  path: "/media/usb/orvanta-2026-03-14.ovyedek",
  manifest: {
    format: 1,
    appVersion: "1.4.0",
    schemaVersion: 8,
    createdAt: "2026-03-14T09:05:00Z",
    reason: "manual",
    databaseBytes: 4096,
    databaseSha256: "ab",
    bookNames: ["Ev", "Tarla"],
    entryCount: 1250,
  },
};

/** Stands in for the root gate, which keeps the lock status observed. */
function LockGateProbe() {
  useLockStatus();
  return null;
}

const workspace = { setupComplete: true, activeBook: book(4, "Ev"), books: [book(4, "Ev")], modules: [] };

describe("byte sizes", () => {
  it.each([
    [0, "0 KB"],
    [1, "1 KB"],
    [1025, "2 KB"],
    [1_048_575, "1.024 KB"],
    [1_048_576, "1 MB"],
    [1_572_864, "1,5 MB"],
    [15_728_640, "15 MB"],
    [1_073_741_824, "1 GB"],
    [1_610_612_736, "1,5 GB"],
    [12_884_901_888, "12 GB"],
  ])("%d bytes read %s", (bytes, text) => {
    expect(byteSizeText(bytes)).toBe(text);
  });
});

describe("backup tab, first card", () => {
  it("shows an empty folder as never backed up, 0 backups of 0 KB, with no warnings", async () => {
    backupBackend(backupStatus());
    renderWithProviders(<BackupTab />);
    expect(await screen.findByText("Henüz yedek alınmadı")).toBeTruthy();
    expect(screen.getByText("0 adet, toplam 0 KB")).toBeTruthy();
    expect(screen.queryByText("Son yedek alınamadı")).toBeNull();
    expect(screen.queryByText("Yedekleriniz verilerinizle aynı diskte duruyor")).toBeNull();
  });

  it.each([
    ["backup_location_not_writable", "Seçtiğiniz klasöre yedek yazılamıyor."],
    ["no_such_code_anywhere", "Yedek alınamadı. Verileriniz güvende ama yedeklenmedi."],
    [null, "Yedek alınamadı. Verileriniz güvende ama yedeklenmedi."],
  ])("a failure with code %s names its reason, and a later backup clears the notice", async (code, reason) => {
    const failedAt = "2026-03-13T22:00:00Z";
    const stub = backupBackend(
      backupStatus({ lastFailureAt: failedAt, lastFailureCode: code, sameDiskAsData: true }),
      { backup_now: () => backupStatus({ lastBackupAt: "2026-03-14T09:05:00Z", backupCount: 1, totalBytes: 15_728_640 }) },
    );
    renderWithProviders(<BackupTab />);
    const notice = (await screen.findByText("Son yedek alınamadı")).closest("[role]") ?? document.body;
    expect(notice.textContent).toContain(`${formatDateTime(failedAt)} tarihindeki yedek başarısız oldu: ${reason}`);
    expect(notice.textContent).toContain('"Şimdi yedek al" düğmesine basın');
    expect(screen.getByText("Yedekleriniz verilerinizle aynı diskte duruyor")).toBeTruthy();

    await userEvent.click(screen.getByRole("button", { name: "Şimdi yedek al" }));
    await screen.findByText("Yedek alındı.");
    expect(stub.callsOf("backup_now")).toEqual([{ today: todayLocal() }]);
    expect(screen.queryByText("Son yedek alınamadı")).toBeNull();
    expect(screen.getByText("1 adet, toplam 15 MB")).toBeTruthy();
    expect(screen.getByText(formatDateTime("2026-03-14T09:05:00Z"))).toBeTruthy();
  });

  it("shows a failed backup under the buttons and keeps the status", async () => {
    backupBackend(backupStatus(), { backup_now: () => { throw errorReply("backup_failed"); } });
    renderWithProviders(<BackupTab />);
    await userEvent.click(await screen.findByRole("button", { name: "Şimdi yedek al" }));
    expect(await screen.findByText("İşlem yapılamadı")).toBeTruthy();
    expect(screen.getByText("Henüz yedek alınmadı")).toBeTruthy();
  });

  it("offers a retry when the status cannot be read", async () => {
    let fail = true;
    const stub = backupBackend(backupStatus(), {
      get_backup_status: () => {
        if (fail) throw errorReply("database_closed", {}, "UNEXPECTED");
        return backupStatus();
      },
    });
    renderWithProviders(<BackupTab />);
    expect(await screen.findByText("Bilgiler yüklenemedi")).toBeTruthy();
    fail = false;
    await userEvent.click(screen.getByRole("button", { name: "Yeniden dene" }));
    expect(await screen.findByText("Henüz yedek alınmadı")).toBeTruthy();
    expect(stub.callsOf("get_backup_status")).toHaveLength(2);
  });
});

describe("restore from a picked file", () => {
  it("opens nothing when the file dialog is cancelled", async () => {
    const stub = backupBackend(backupStatus(), { pick_backup_file: () => null });
    renderWithProviders(<BackupTab />);
    await userEvent.click(await screen.findByRole("button", { name: "Yedekten geri yükle" }));
    await waitFor(() => expect(stub.callsOf("pick_backup_file")).toHaveLength(1));
    expect(stub.callsOf("pick_backup_file")).toEqual([
      { title: "Geri yüklenecek yedek dosyasını seçin", filterName: "Orvanta yedeği" },
    ]);
    expect(screen.queryByRole("dialog")).toBeNull();
  });

  it("shows the backup's date, books and entries; cancel forgets it, confirm restores that path", async () => {
    const stub = backupBackend(backupStatus(), { pick_backup_file: () => picked, restore_backup: () => workspace });
    renderWithProviders(<BackupTab />);
    await userEvent.click(await screen.findByRole("button", { name: "Yedekten geri yükle" }));
    let dialog = await screen.findByRole("dialog", { name: "Bu yedek geri yüklensin mi?" });
    expect(within(dialog).getByText(formatDateTime(picked.manifest.createdAt))).toBeTruthy();
    expect(within(dialog).getByText("Ev, Tarla")).toBeTruthy();
    expect(within(dialog).getByText("1.250")).toBeTruthy();
    await userEvent.click(within(dialog).getByRole("button", { name: "Vazgeç" }));
    await waitFor(() => expect(screen.queryByRole("dialog")).toBeNull());
    expect(stub.callsOf("restore_backup")).toEqual([]);

    await userEvent.click(screen.getByRole("button", { name: "Yedekten geri yükle" }));
    dialog = await screen.findByRole("dialog");
    await userEvent.click(within(dialog).getByRole("button", { name: "Geri yükle" }));
    await screen.findByText("Yedek geri yüklendi.");
    expect(stub.callsOf("restore_backup")).toEqual([{ path: picked.path }]);
    await waitFor(() => expect(screen.queryByRole("dialog")).toBeNull());
  });

  it.each([
    ["restore_failed", "Geri yükleme tamamlanamadı."],
    ["app_locked", "Program kilitli."],
    ["backup_format_unsupported", "Bu yedek dosyası, bu sürümün okuyamadığı bir biçimde yazılmış."],
  ])("a restore answered %s closes the dialog and shows the error", async (code, text) => {
    const stub = backupBackend(backupStatus(), {
      pick_backup_file: () => picked,
      restore_backup: () => { throw errorReply(code); },
    });
    renderWithProviders(
      <>
        <LockGateProbe />
        <BackupTab />
      </>,
    );
    await userEvent.click(await screen.findByRole("button", { name: "Yedekten geri yükle" }));
    const lockReads = stub.callsOf("get_lock_status").length;
    await userEvent.click(within(await screen.findByRole("dialog")).getByRole("button", { name: "Geri yükle" }));
    expect((await screen.findByText("İşlem yapılamadı")).closest("[role]")?.textContent).toContain(text);
    await waitFor(() => expect(screen.queryByRole("dialog")).toBeNull());
    const expectedReads = code === "app_locked" ? lockReads + 1 : lockReads;
    await waitFor(() => expect(stub.callsOf("get_lock_status")).toHaveLength(expectedReads));
  });
});

describe("automatic backup card", () => {
  it("turning the automatic backup off hides the choices, keeps their values, and on again shows them unchanged", async () => {
    const stub = backupBackend(backupStatus());
    renderWithProviders(<BackupTab />);
    const box = await screen.findByLabelText("Otomatik yedek alınsın");
    expect((screen.getByLabelText("Haftada bir") as HTMLInputElement).checked).toBe(true);
    await userEvent.click(box);
    await waitFor(() => expect(screen.queryByText("Ne sıklıkla?")).toBeNull());
    await userEvent.click(screen.getByLabelText("Otomatik yedek alınsın"));
    await screen.findByText("Ne sıklıkla?");
    expect((screen.getByLabelText("Haftada bir") as HTMLInputElement).checked).toBe(true);
    expect((screen.getByLabelText("90 gün") as HTMLInputElement).checked).toBe(true);
    expect((screen.getByLabelText("500 MB") as HTMLInputElement).checked).toBe(true);
    expect(stub.callsOf("save_backup_settings")).toEqual([
      { settings: { ...SETTINGS, autoEnabled: false } },
      { settings: { ...SETTINGS, autoEnabled: true } },
    ]);
  });

  it.each([
    ["Her gün", { frequencyDays: 1 }],
    ["Süresiz", { keepDays: 0 }],
    ["2 GB", { maxTotalMb: 2048 }],
    ["Sınırsız", { maxTotalMb: 0 }],
  ])("choosing %s saves the whole settings with that one key changed", async (label, change) => {
    const stub = backupBackend(backupStatus());
    renderWithProviders(<BackupTab />);
    await userEvent.click(await screen.findByLabelText(label));
    await waitFor(() => expect((screen.getByLabelText(label) as HTMLInputElement).checked).toBe(true));
    expect(stub.callsOf("save_backup_settings")).toEqual([{ settings: { ...SETTINGS, ...change } }]);
  });

  it("a cancelled folder dialog saves nothing; a chosen folder is saved, and going back to the own folder saves null", async () => {
    let folder: string | null = null;
    const stub = backupBackend(backupStatus(), { pick_backup_folder: () => folder });
    renderWithProviders(<BackupTab />);
    expect(await screen.findByRole("button", { name: "Klasörü değiştir" })).toBeTruthy();
    expect(screen.queryByRole("button", { name: "Programın kendi klasörüne dön" })).toBeNull();
    await userEvent.click(screen.getByRole("button", { name: "Klasörü değiştir" }));
    await waitFor(() => expect(stub.callsOf("pick_backup_folder")).toEqual([{ title: "Yedeklerin duracağı klasörü seçin" }]));
    expect(stub.callsOf("save_backup_settings")).toEqual([]);

    folder = "/media/usb/yedek";
    await userEvent.click(screen.getByRole("button", { name: "Klasörü değiştir" }));
    await userEvent.click(await screen.findByRole("button", { name: "Programın kendi klasörüne dön" }));
    await waitFor(() => expect(screen.queryByRole("button", { name: "Programın kendi klasörüne dön" })).toBeNull());
    expect(stub.callsOf("save_backup_settings")).toEqual([
      { settings: { ...SETTINGS, location: "/media/usb/yedek" } },
      { settings: { ...SETTINGS, location: null } },
    ]);
  });

  it("a choice saved while the folder dialog is open is kept when the folder comes back", async () => {
    let answer: (folder: string) => void = () => {};
    const stub = backupBackend(backupStatus(), {
      pick_backup_folder: () => new Promise((resolve) => (answer = resolve)),
    });
    renderWithProviders(<BackupTab />);
    await userEvent.click(await screen.findByRole("button", { name: "Klasörü değiştir" }));
    await userEvent.click(screen.getByLabelText("Ayda bir"));
    await waitFor(() => expect((screen.getByLabelText("Ayda bir") as HTMLInputElement).checked).toBe(true));
    answer("/media/usb/yedek");
    await screen.findByRole("button", { name: "Programın kendi klasörüne dön" });
    expect(stub.callsOf("save_backup_settings")).toEqual([
      { settings: { ...SETTINGS, frequencyDays: 30 } },
      { settings: { ...SETTINGS, frequencyDays: 30, location: "/media/usb/yedek" } },
    ]);
  });

  it("shows a refused save under the card and leaves the choice as it was", async () => {
    backupBackend(backupStatus(), {
      save_backup_settings: () => { throw errorReply("backup_location_not_writable", {}, "VALIDATION"); },
      pick_backup_folder: () => "/readonly",
    });
    renderWithProviders(<BackupTab />);
    await userEvent.click(await screen.findByRole("button", { name: "Klasörü değiştir" }));
    const notice = (await screen.findByText("Ayar kaydedilemedi")).closest("[role]");
    expect(notice?.textContent).toContain("Seçtiğiniz klasöre yedek yazılamıyor.");
    expect(screen.getAllByText("/home/ayse/.local/share/orvanta/backups/auto")).toHaveLength(2);
  });
});

function lockBackend(enabled: boolean, overrides: Record<string, Handler> = {}) {
  return installBridge({ get_lock_status: () => ({ enabled, locked: false, waitSeconds: 0 }), ...overrides });
}

describe("application-lock card", () => {
  it("enables the lock only with two equal passwords, then shows the code once and re-reads the lock", async () => {
    const stub = lockBackend(false, { enable_app_lock: () => "ABCD-EFGH-JKLM-NPQR-STUV" });
    renderWithProviders(<AppLockCard />);
    expect(screen.getByText("Bu kilit dosyalarınızı şifrelemez")).toBeTruthy();
    await userEvent.click(await screen.findByRole("button", { name: "Parola belirle" }));
    const submit = screen.getByRole("button", { name: "Kilidi kur ve kurtarma kodunu göster" }) as HTMLButtonElement;
    expect(screen.getByText("Parolanızı unutursanız kilidi yalnız size verilecek kurtarma koduyla açabilirsiniz.")).toBeTruthy();
    await userEvent.type(screen.getByLabelText("Parola"), "gizli123");
    expect(screen.queryByText("İki parola aynı değil.")).toBeNull();
    expect(submit.disabled).toBe(true);
    await userEvent.type(screen.getByLabelText("Parolayı bir kez daha yazın"), "gizli12");
    expect(screen.getByText("İki parola aynı değil.")).toBeTruthy();
    expect(submit.disabled).toBe(true);
    await userEvent.type(screen.getByLabelText("Parolayı bir kez daha yazın"), "3");
    expect(screen.queryByText("İki parola aynı değil.")).toBeNull();
    const before = stub.callsOf("get_lock_status").length;
    await userEvent.click(submit);
    expect(await screen.findByText("ABCD-EFGH-JKLM-NPQR-STUV")).toBeTruthy();
    expect(stub.callsOf("enable_app_lock")).toEqual([{ password: "gizli123" }]);
    await waitFor(() => expect(stub.callsOf("get_lock_status").length).toBeGreaterThan(before));
    const done = screen.getByRole("button", { name: "Devam et" }) as HTMLButtonElement;
    expect(done.disabled).toBe(true);
    await userEvent.click(screen.getByLabelText("Kodu not ettim"));
    await userEvent.click(done);
    expect(screen.queryByText("ABCD-EFGH-JKLM-NPQR-STUV")).toBeNull();
  });

  it("changes the password with the current and new one, and shows the command's refusal", async () => {
    let refuse = true;
    const stub = lockBackend(true, {
      change_app_lock_password: () => {
        if (refuse) throw errorReply("lock_wrong_password", { remaining: "4" }, "VALIDATION");
        return "WXYZ-WXYZ-WXYZ-WXYZ-WXYZ";
      },
    });
    renderWithProviders(<AppLockCard />);
    expect(await screen.findByText("Kilit etkin: program her açılışta parola sorar.")).toBeTruthy();
    await userEvent.click(screen.getByRole("button", { name: "Parolayı değiştir" }));
    const submit = screen.getByRole("button", { name: "Parolayı değiştir" }) as HTMLButtonElement;
    await userEvent.type(screen.getByLabelText("Yeni parola"), "yeni1234");
    await userEvent.type(screen.getByLabelText("Parolayı bir kez daha yazın"), "yeni1234");
    expect(submit.disabled).toBe(true);
    await userEvent.type(screen.getByLabelText("Şimdiki parola"), "eski123");
    await userEvent.click(submit);
    expect(await screen.findByText(/Parola yanlış. 4 deneme hakkınız kaldı/)).toBeTruthy();
    refuse = false;
    await userEvent.click(submit);
    expect(await screen.findByText("WXYZ-WXYZ-WXYZ-WXYZ-WXYZ")).toBeTruthy();
    expect(screen.queryByText("İşlem yapılamadı")).toBeNull();
    expect(stub.callsOf("change_app_lock_password")).toEqual([
      { current: "eski123", new: "yeni1234" },
      { current: "eski123", new: "yeni1234" },
    ]);
  });

  it("removes the lock with the current password, says so, and cancel empties the form", async () => {
    let enabled = true;
    const stub = lockBackend(true, {
      get_lock_status: () => ({ enabled, locked: false, waitSeconds: 0 }),
      disable_app_lock: () => {
        enabled = false;
        return null;
      },
    });
    renderWithProviders(<AppLockCard />);
    await userEvent.click(await screen.findByRole("button", { name: "Kilidi kaldır" }));
    await userEvent.type(screen.getByLabelText("Şimdiki parola"), "yanlis");
    await userEvent.click(screen.getByRole("button", { name: "Vazgeç" }));
    await userEvent.click(screen.getByRole("button", { name: "Kilidi kaldır" }));
    expect((screen.getByLabelText("Şimdiki parola") as HTMLInputElement).value).toBe("");
    await userEvent.type(screen.getByLabelText("Şimdiki parola"), "gizli123");
    await userEvent.click(screen.getByRole("button", { name: "Kilidi kaldır" }));
    expect(await screen.findByText("Kilit kaldırıldı.")).toBeTruthy();
    expect(await screen.findByText("Kilit kullanılmıyor.")).toBeTruthy();
    expect(stub.callsOf("disable_app_lock")).toEqual([{ password: "gizli123" }]);
  });

  it("locks now and stores the reply as the lock status", async () => {
    const stub = lockBackend(true, { lock_app: () => ({ enabled: true, locked: true, waitSeconds: 0 }) });
    const { queryClient } = renderWithProviders(<AppLockCard />);
    await userEvent.click(await screen.findByRole("button", { name: "Şimdi kilitle" }));
    await waitFor(() => expect(queryClient.getQueryData(["lock-status"])).toEqual({ enabled: true, locked: true, waitSeconds: 0 }));
    expect(stub.callsOf("lock_app")).toEqual([{}]);
  });
});
