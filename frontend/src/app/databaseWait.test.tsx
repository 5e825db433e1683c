// Naming what holds the database: the back end's word before the page's own calls, only after a moment of waiting,
// nothing when nothing known holds it, and the top bar's line only for waits that are not first loads.
import { useMutation, useQuery } from "@tanstack/react-query";
import { screen, waitFor } from "@testing-library/react";
import { describe, expect, it } from "vitest";
import type { ProgressView } from "../bridge/api_import";
import { heldReply, installBridge } from "../test/stubBridge";
import { renderWithProviders } from "../test/renderWithProviders";
import { holderTextKey, holdsDatabase, LoadingState, useScreenWait, WAIT_EXPLAINED_AFTER_MS, type HoldingOperation } from "./databaseWait";

/** The loading state's text; the toast region is a status region too. */
const loadingText = () => document.querySelector('[data-slot="loading"]')?.textContent;

const idle: ProgressView = { active: false, kind: null, stage: null, done: 0, total: 0, autoBackup: false };
const view = (extra: Partial<ProgressView>): ProgressView => ({ ...idle, ...extra });

describe("holderTextKey", () => {
  it.each<[string, ProgressView | undefined, HoldingOperation[], string | null]>([
    ["nothing known", idle, [], null],
    ["no answer yet and nothing of the page's own", undefined, [], null],
    ["the automatic backup", view({ autoBackup: true }), [], "wait.autoBackup"],
    ["the automatic backup before the page's own backup, which waits behind it", view({ autoBackup: true }), ["backup"], "wait.autoBackup"],
    ["an import reading its file", view({ active: true, kind: "import", stage: "reading" }), [], "import.progressReading"],
    ["an import taking its backup", view({ active: true, kind: "import", stage: "backup" }), [], "import.progressBackup"],
    ["an import writing", view({ active: true, kind: "import", stage: "writing" }), ["export"], "import.progressWriting"],
    ["an import just claimed", view({ active: true, kind: "import", stage: null }), [], "import.running"],
    ["an undo writing", view({ active: true, kind: "undo", stage: "writing" }), [], "import.progressUndoing"],
    ["the page's own backup", idle, ["backup"], "backup.running"],
    ["the oldest of the page's own calls", idle, ["export", "backup"], "wait.export"],
    ["the page's own call before the back end answers", undefined, ["restore"], "wait.restore"],
  ])("%s", (_, progress, own, key) => {
    expect(holderTextKey(progress, own)).toBe(key);
  });
});

describe("LoadingState", () => {
  it.each<[string, ProgressView, string | null]>([
    ["the automatic backup", view({ autoBackup: true }), "Otomatik yedek alınıyor…"],
    ["an import's backup", view({ active: true, kind: "import", stage: "backup" }), "Güvenlik yedeği alınıyor…"],
    ["nothing, when nothing known holds the database", idle, null],
  ])("after a moment of waiting names %s", async (_, progress, text) => {
    const stub = installBridge({ get_progress: () => progress });
    const started = Date.now();
    renderWithProviders(<LoadingState />);
    expect(loadingText()).toBe("Yükleniyor…");
    if (text === null) {
      await waitFor(() => expect(stub.callsOf("get_progress").length).toBeGreaterThan(0), { timeout: 2000 });
      await new Promise((resolve) => setTimeout(resolve, 100));
      expect(loadingText()).toBe("Yükleniyor…");
      return;
    }
    await screen.findByText(text, undefined, { timeout: 2000 });
    expect(Date.now() - started).toBeGreaterThanOrEqual(WAIT_EXPLAINED_AFTER_MS);
    expect(screen.getByText("Bu ekranın bilgileri o iş bitince kendiliğinden gelecek. Kayıtlarınız yerinde.")).toBeTruthy();
  });

  it("names the page's own long call that is still running", async () => {
    const exporting = heldReply();
    installBridge({ get_progress: () => idle, export_report: exporting.handler });
    function Exporting() {
      const exporter = useMutation({ mutationFn: () => window.__ORVANTA_BRIDGE__!.invoke("export_report", {}), ...holdsDatabase("export") });
      return (
        <>
          <button onClick={() => exporter.mutate()}>dışa aktar</button>
          {exporter.isPending && <LoadingState />}
        </>
      );
    }
    renderWithProviders(<Exporting />);
    screen.getByRole("button", { name: "dışa aktar" }).click();
    expect(await screen.findByText("Rapor dosyaya yazılıyor…", undefined, { timeout: 2000 })).toBeTruthy();
    exporting.answer(null);
  });
});

describe("useScreenWait", () => {
  function Probe({ loading }: { loading: boolean }) {
    const wait = useScreenWait();
    const list = useQuery({ queryKey: ["transactions"], queryFn: () => window.__ORVANTA_BRIDGE__!.invoke("list_transactions", {}) });
    return (
      <>
        <p data-testid="wait">{wait ?? ""}</p>
        {loading && list.isPending && <LoadingState />}
      </>
    );
  }

  it.each([
    ["a refetch or a save, with the screen on show", false, "Otomatik yedek alınıyor…"],
    ["a first load, which says it itself", true, ""],
  ])("speaks for %s", async (_, loading, text) => {
    const list = heldReply();
    installBridge({ get_progress: () => view({ autoBackup: true }), list_transactions: list.handler });
    renderWithProviders(<Probe loading={loading} />);
    if (loading) await screen.findByText("Otomatik yedek alınıyor…", undefined, { timeout: 2000 });
    await waitFor(() => expect(screen.getByTestId("wait").textContent).toBe(text), { timeout: 2000 });
    list.answer([]);
    await waitFor(() => expect(screen.getByTestId("wait").textContent).toBe(""));
  });
});
