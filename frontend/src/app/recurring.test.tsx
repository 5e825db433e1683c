// The daily run of recurring items: once per book and local day, again after midnight or a book switch.
import { act, fireEvent, screen } from "@testing-library/react";
import { useState } from "react";
import { afterEach, describe, expect, it, vi } from "vitest";
import { installBridge } from "../test/stubBridge";
import { renderWithProviders } from "../test/renderWithProviders";
import { DAY_CHECK_MS } from "../format/today";
import { useAutoRecurring } from "./useAutoRecurring";

function Runner({ bookId }: { bookId: number | null }) {
  useAutoRecurring(bookId);
  return null;
}

afterEach(() => vi.useRealTimers());

async function flush() {
  await act(async () => {
    await Promise.resolve();
  });
}

describe("useAutoRecurring", () => {
  it("runs at once, not again the same day, and again on the first tick after local midnight", async () => {
    vi.useFakeTimers({ toFake: ["setInterval", "clearInterval", "setTimeout", "clearTimeout", "Date"] });
    vi.setSystemTime(new Date(2026, 10, 26, 23, 59, 59));
    const stub = installBridge({ run_recurring: () => ({ posted: 0, locked: 0, failed: 0 }) });
    renderWithProviders(<Runner bookId={4} />);
    await flush();
    expect(stub.callsOf("run_recurring")).toEqual([{ bookId: 4, today: "2026-11-26" }]);
    window.dispatchEvent(new Event("focus"));
    await flush();
    expect(stub.callsOf("run_recurring")).toHaveLength(1);
    await act(async () => {
      vi.advanceTimersByTime(DAY_CHECK_MS);
    });
    expect(stub.callsOf("run_recurring")).toEqual([
      { bookId: 4, today: "2026-11-26" },
      { bookId: 4, today: "2026-11-27" },
    ]);
  });

  it("switching books A, B and back to A on the same day runs three times", async () => {
    const stub = installBridge({ run_recurring: () => ({ posted: 0, locked: 0, failed: 0 }) });
    function Switching() {
      const [bookId, setBookId] = useState(1);
      useAutoRecurring(bookId);
      return <button onClick={() => setBookId((id) => (id === 1 ? 2 : 1))}>değiştir</button>;
    }
    renderWithProviders(<Switching />);
    await flush();
    fireEvent.click(screen.getByText("değiştir"));
    await flush();
    fireEvent.click(screen.getByText("değiştir"));
    await flush();
    expect(stub.callsOf("run_recurring").map((args) => args.bookId)).toEqual([1, 2, 1]);
  });

  it("a failed run is not repeated on focus the same day", async () => {
    const stub = installBridge({
      run_recurring: () => {
        throw "boom";
      },
    });
    renderWithProviders(<Runner bookId={1} />);
    await flush();
    window.dispatchEvent(new Event("focus"));
    await flush();
    expect(stub.callsOf("run_recurring")).toHaveLength(1);
    expect(screen.queryByRole("status")?.textContent ?? "").toBe("");
  });

  it.each([
    [{ posted: 0, locked: 0, failed: 0 }, ""],
    [
      { posted: 2, locked: 0, failed: 1 },
      "2 düzenli kayıt kendiliğinden eklendi. 1 kayıt eklenemedi; Düzenli İşlemler ekranında bekliyor.",
    ],
    [
      { posted: 1, locked: 3, failed: 0 },
      "1 düzenli kayıt kendiliğinden eklendi. 3 kayıt kilitli döneme denk geldiği için EKLENMEDİ; Düzenli İşlemler ekranında bekliyor.",
    ],
  ])("a reply of %j shows the toast %j", async (reply, toast) => {
    installBridge({ run_recurring: () => reply });
    renderWithProviders(<Runner bookId={1} />);
    await flush();
    await flush();
    expect(screen.getByRole("status").textContent).toBe(toast);
  });
});
