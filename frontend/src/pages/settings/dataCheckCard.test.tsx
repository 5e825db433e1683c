// The data-check card: the check is sent on demand, the button reads as busy meanwhile, and each answer lands in its alert.
import { screen } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { describe, expect, it } from "vitest";
import { renderWithProviders } from "../../test/renderWithProviders";
import { errorReply, installBridge } from "../../test/stubBridge";
import { DataCheckCard } from "./DataCheckCard";

describe("data check card", () => {
  it.each([
    ["a sound database", { ok: true, problems: [], entries: 1234 }, "Verileriniz sağlam", "1.234 kayıt denetlendi; sorun bulunmadı."],
    [
      "problems found, counted but not named",
      { ok: false, problems: ["orphan_lines", "unbalanced_entry"], entries: 9 },
      "Verilerde sorun bulundu",
      "2 tutarsızlık bulundu. Hiçbir şey değiştirilmedi. Yeni kayıt girmeden önce Yedekleme bölümünden son sağlam yedeğinizi geri yükleyin.",
    ],
  ])("shows %s", async (_name, reply, title, body) => {
    const bridge = installBridge({ check_data: () => reply });
    const user = userEvent.setup();
    renderWithProviders(<DataCheckCard />);
    expect(bridge.calls).toHaveLength(0);
    await user.click(screen.getByRole("button", { name: "Şimdi denetle" }));
    expect(await screen.findByText(title)).toBeTruthy();
    expect(screen.getByText(body)).toBeTruthy();
    expect(screen.queryByText(/orphan_lines/)).toBeNull();
    expect(bridge.callsOf("check_data")).toEqual([{}]);
  });

  it("reads «Denetleniyor…» and stays disabled while the check runs", async () => {
    let finish: (value: unknown) => void = () => {};
    installBridge({ check_data: () => new Promise((resolve) => (finish = resolve)) });
    const user = userEvent.setup();
    renderWithProviders(<DataCheckCard />);
    await user.click(screen.getByRole("button", { name: "Şimdi denetle" }));
    const busy = await screen.findByRole<HTMLButtonElement>("button", { name: "Denetleniyor…" });
    expect(busy.disabled).toBe(true);
    finish({ ok: true, problems: [], entries: 0 });
    expect(await screen.findByText("Verileriniz sağlam")).toBeTruthy();
    expect(screen.getByRole<HTMLButtonElement>("button", { name: "Şimdi denetle" }).disabled).toBe(false);
  });

  it("shows a failure under «İşlem yapılamadı»", async () => {
    installBridge({
      check_data: () => {
        throw errorReply("disk_full", {}, "ENVIRONMENT");
      },
    });
    const user = userEvent.setup();
    renderWithProviders(<DataCheckCard />);
    await user.click(screen.getByRole("button", { name: "Şimdi denetle" }));
    expect(await screen.findByText("İşlem yapılamadı")).toBeTruthy();
    expect(screen.queryByText("Verileriniz sağlam")).toBeNull();
  });
});
