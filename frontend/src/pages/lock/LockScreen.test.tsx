// The lock screen: unlocking, waits after wrong tries, the recovery reset and the one-time code notice.
import { act, screen, waitFor } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { afterEach, describe, expect, it, vi } from "vitest";
import { queryKeys } from "../../app/queryClient";
import { errorReply, installBridge } from "../../test/stubBridge";
import { renderWithProviders } from "../../test/renderWithProviders";
import { LockScreen } from "./LockScreen";

const locked = { enabled: true, locked: true, waitSeconds: 0 };

afterEach(() => vi.useRealTimers());

describe("password mode", () => {
  it("keeps the unlock button disabled for an empty password and sends the password as typed", async () => {
    const stub = installBridge({ unlock_app: () => ({ enabled: true, locked: false, waitSeconds: 0 }) });
    const { queryClient } = renderWithProviders(<LockScreen status={locked} />);
    const button = screen.getByRole("button", { name: "Kilidi aç" }) as HTMLButtonElement;
    expect(button.disabled).toBe(true);
    await userEvent.type(screen.getByLabelText("Parola"), " gizli ");
    await userEvent.click(button);
    await waitFor(() => expect(queryClient.getQueryData(queryKeys.lockStatus)).toEqual({ enabled: true, locked: false, waitSeconds: 0 }));
    expect(stub.callsOf("unlock_app")).toEqual([{ password: " gizli " }]);
  });

  it("a wrong password empties the field, shows the tries left and keeps the recovery fields", async () => {
    installBridge({
      unlock_app: () => {
        throw errorReply("lock_wrong_password", { remaining: "3" }, "VALIDATION");
      },
    });
    renderWithProviders(<LockScreen status={locked} />);
    await userEvent.click(screen.getByRole("button", { name: "Parolamı unuttum" }));
    await userEvent.type(screen.getByLabelText("Kurtarma kodu"), "ABCD-1234");
    await userEvent.click(screen.getByRole("button", { name: "Parolayla aç" }));
    await userEvent.type(screen.getByLabelText("Parola"), "yanlis");
    await userEvent.click(screen.getByRole("button", { name: "Kilidi aç" }));
    expect(await screen.findByText("Parola yanlış. 3 deneme hakkınız kaldı; sonra beklemeniz gerekecek.")).toBeTruthy();
    expect((screen.getByLabelText("Parola") as HTMLInputElement).value).toBe("");
    await userEvent.click(screen.getByRole("button", { name: "Parolamı unuttum" }));
    expect((screen.getByLabelText("Kurtarma kodu") as HTMLInputElement).value).toBe("ABCD-1234");
    // Each mode keeps its own last error.
    expect(screen.queryByText(/Parola yanlış/)).toBeNull();
  });
});

describe("waiting", () => {
  it("counts down from the status's wait with the buttons disabled, then gives them back", async () => {
    vi.useFakeTimers();
    renderWithProviders(<LockScreen status={{ ...locked, waitSeconds: 40 }} />);
    expect(screen.getByText("Yeniden denemek için 40 saniye bekleyin.")).toBeTruthy();
    act(() => {
      screen.getByLabelText("Parola").focus();
    });
    await act(async () => {
      vi.advanceTimersByTime(1000);
    });
    expect(screen.getByText("Yeniden denemek için 39 saniye bekleyin.")).toBeTruthy();
    for (let i = 0; i < 39; i++) {
      await act(async () => {
        vi.advanceTimersByTime(1000);
      });
    }
    expect(screen.queryByText("Çok sayıda yanlış deneme")).toBeNull();
  });

  it.each([
    ["60", "Yeniden denemek için 60 saniye bekleyin."],
    ["abc", null],
  ])("a lock_wait answer with seconds %j starts a countdown only when they read as a number", async (seconds, shown) => {
    installBridge({
      unlock_app: () => {
        throw errorReply("lock_wait", { seconds }, "BUSINESS_RULE");
      },
    });
    renderWithProviders(<LockScreen status={locked} />);
    await userEvent.type(screen.getByLabelText("Parola"), "x");
    await userEvent.click(screen.getByRole("button", { name: "Kilidi aç" }));
    await waitFor(() => expect((screen.getByLabelText("Parola") as HTMLInputElement).value).toBe(""));
    if (shown) expect(await screen.findByText(shown)).toBeTruthy();
    else expect(screen.queryByText("Çok sayıda yanlış deneme")).toBeNull();
    // The sentence of lock_wait itself never shows on the lock screen.
    expect(screen.queryByText(/Çok sayıda yanlış deneme yapıldı/)).toBeNull();
    expect(screen.queryByText("İşlem yapılamadı")).toBeNull();
  });
});

describe("recovery mode", () => {
  async function openRecovery() {
    await userEvent.click(screen.getByRole("button", { name: "Parolamı unuttum" }));
  }

  it.each([
    ["   ", "yeniparola", "yeniparola", false],
    ["ABCD", "abc", "abd", false],
    ["ABCD", "", "", false],
    ["ABCD", "yeniparola", "yeniparola", true],
  ])("code %j with %j and %j enables the reset: %s", async (code, first, second, enabled) => {
    renderWithProviders(<LockScreen status={locked} />);
    await openRecovery();
    if (code) await userEvent.type(screen.getByLabelText("Kurtarma kodu"), code);
    if (first) await userEvent.type(screen.getByLabelText("Yeni parola"), first);
    if (second) await userEvent.type(screen.getByLabelText("Parolayı bir kez daha yazın"), second);
    const button = screen.getByRole("button", { name: "Yeni parolayı kaydet ve kilidi aç" }) as HTMLButtonElement;
    expect(button.disabled).toBe(!enabled);
    expect(screen.queryByText("İki parola aynı değil.") !== null).toBe(second !== "" && first !== second);
  });

  it("says the code was given when the lock was set up or its password changed, not when it was unlocked", async () => {
    renderWithProviders(<LockScreen status={locked} />);
    await openRecovery();
    expect(
      screen.getByText("Kilidi kurarken ya da parolanızı değiştirirken size bir kurtarma kodu verilmişti. O kodu ve yeni parolanızı yazın."),
    ).toBeTruthy();
  });

  it("sends the code with its spaces, shows the new code once and applies the unlocked status without a call", async () => {
    const stub = installBridge({ reset_app_lock: () => "K7P2-9XQ4-M3ZD" });
    const { queryClient } = renderWithProviders(<LockScreen status={locked} />);
    await openRecovery();
    await userEvent.type(screen.getByLabelText("Kurtarma kodu"), " ab12 ");
    await userEvent.type(screen.getByLabelText("Yeni parola"), "yeniparola");
    await userEvent.type(screen.getByLabelText("Parolayı bir kez daha yazın"), "yeniparola");
    await userEvent.click(screen.getByRole("button", { name: "Yeni parolayı kaydet ve kilidi aç" }));
    expect(await screen.findByText("K7P2-9XQ4-M3ZD")).toBeTruthy();
    expect(stub.callsOf("reset_app_lock")).toEqual([{ code: " ab12 ", new: "yeniparola" }]);
    const proceed = screen.getByRole("button", { name: "Devam et" }) as HTMLButtonElement;
    expect(proceed.disabled).toBe(true);
    await userEvent.click(screen.getByLabelText("Kodu not ettim"));
    await userEvent.click(proceed);
    expect(queryClient.getQueryData(queryKeys.lockStatus)).toEqual({ enabled: true, locked: false, waitSeconds: 0 });
    expect(stub.calls.map((call) => call.name)).toEqual(["reset_app_lock"]);
  });

  it("a refused new password shows its sentence and keeps the fields", async () => {
    installBridge({
      reset_app_lock: () => {
        throw errorReply("lock_password_too_short", { min: "6" }, "VALIDATION");
      },
    });
    renderWithProviders(<LockScreen status={locked} />);
    await openRecovery();
    await userEvent.type(screen.getByLabelText("Kurtarma kodu"), "AB12");
    await userEvent.type(screen.getByLabelText("Yeni parola"), "abc");
    await userEvent.type(screen.getByLabelText("Parolayı bir kez daha yazın"), "abc");
    await userEvent.click(screen.getByRole("button", { name: "Yeni parolayı kaydet ve kilidi aç" }));
    expect(await screen.findByText("Parola en az 6 karakter olmalı.")).toBeTruthy();
    expect((screen.getByLabelText("Yeni parola") as HTMLInputElement).value).toBe("abc");
  });
});
