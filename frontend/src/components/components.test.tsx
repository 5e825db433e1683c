// Shared components whose behaviour screens rely on: the toast, the drop-down's typed values, category labels.
import { act, fireEvent, render, screen } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { afterEach, describe, expect, it, vi } from "vitest";
import { useState } from "react";
import { Badge } from "./Badge";
import { Button } from "./Button";
import { categoryLabel, categoryOptions } from "./categoryLabel";
import { cn } from "./cn";
import { SelectBox } from "./SelectBox";
import { ToastProvider, useToast } from "./Toast";
import { MoneyText } from "../format/MoneyText";

afterEach(() => vi.useRealTimers());

function ToastButtons({ onUndo }: { onUndo?: () => void }) {
  const toast = useToast();
  return (
    <>
      <button onClick={() => toast("Birinci")}>bir</button>
      <button onClick={() => toast("İkinci", onUndo && { label: "Geri al", onAction: onUndo })}>iki</button>
    </>
  );
}

describe("toast", () => {
  it("a second toast 5 s after the first replaces it and stays its own 8 s", () => {
    vi.useFakeTimers();
    render(
      <ToastProvider closeLabel="Kapat">
        <ToastButtons />
      </ToastProvider>,
    );
    fireEvent.click(screen.getByText("bir"));
    expect(screen.getByRole("status").textContent).toContain("Birinci");
    act(() => vi.advanceTimersByTime(5000));
    fireEvent.click(screen.getByText("iki"));
    expect(screen.getByRole("status").textContent).not.toContain("Birinci");
    act(() => vi.advanceTimersByTime(7900));
    expect(screen.getByRole("status").textContent).toContain("İkinci");
    act(() => vi.advanceTimersByTime(100));
    expect(screen.getByRole("status").textContent).toBe("");
  });

  it("the action runs once and closes the toast; close only closes", async () => {
    const onUndo = vi.fn();
    render(
      <ToastProvider closeLabel="Kapat">
        <ToastButtons onUndo={onUndo} />
      </ToastProvider>,
    );
    await userEvent.click(screen.getByText("iki"));
    await userEvent.click(screen.getByRole("button", { name: "Geri al" }));
    expect(onUndo).toHaveBeenCalledTimes(1);
    expect(screen.getByRole("status").textContent).toBe("");
    await userEvent.click(screen.getByText("iki"));
    await userEvent.click(screen.getByRole("button", { name: "Kapat" }));
    expect(onUndo).toHaveBeenCalledTimes(1);
    expect(screen.getByRole("status").textContent).toBe("");
  });

  it("outside its provider useToast is a programming error", () => {
    vi.spyOn(console, "error").mockImplementation(() => undefined);
    expect(() => render(<ToastButtons />)).toThrow("useToast, ToastProvider içinde kullanılmalıdır");
  });
});

describe("SelectBox", () => {
  it("gives a numeric id back as a number and the empty entry as null", async () => {
    const seen: Array<number | null> = [];
    function Picker() {
      const [value, setValue] = useState<number | null>(3);
      return (
        <SelectBox
          id="hesap"
          value={value}
          emptyLabel="Seçiniz"
          onChange={(next) => {
            seen.push(next);
            setValue(next);
          }}
          options={[
            { value: 3, label: "Kasa" },
            { value: 12, label: "Banka" },
          ]}
        />
      );
    }
    render(<Picker />);
    await userEvent.selectOptions(screen.getByRole("combobox"), "Banka");
    await userEvent.selectOptions(screen.getByRole("combobox"), "Seçiniz");
    expect(seen).toEqual([12, null]);
  });
});

describe("categoryLabel", () => {
  const list = [
    { id: 1, name: "Market", parentId: null },
    { id: 2, name: "Sebze", parentId: 1 },
    { id: 5, name: "Kira", parentId: 4 },
  ];

  it.each([
    [list[0], "Market"],
    [list[1], "Market › Sebze"],
    [list[2], "Kira"],
  ])("labels %j as %s", (category, label) => {
    expect(categoryLabel(category, list)).toBe(label);
  });

  it("makes one option per category in list order", () => {
    expect(categoryOptions(list)).toEqual([
      { value: 1, label: "Market" },
      { value: 2, label: "Market › Sebze" },
      { value: 5, label: "Kira" },
    ]);
  });
});

describe("MoneyText", () => {
  it.each([
    ["expense", "12500", "−125,00\u00a0₺ gider"],
    ["expense", "-12500", "125,00\u00a0₺ gider"],
    ["income", "12500", "+125,00\u00a0₺ gelir"],
    ["income", "0", "0,00\u00a0₺ gelir"],
    ["neutral", "-100000", "−1.000,00\u00a0₺"],
  ] as const)("%s of %s reads %j", (variant, minor, text) => {
    const { container } = render(<MoneyText value={{ minor, currency: "TRY" }} variant={variant} />);
    expect(container.textContent).toBe(text);
  });
});

describe("class names", () => {
  // A screen's colour must replace the variant's, not stand beside it: with both in the list, the style sheet's
  // order decides, and a destructive "Sil" came out in the foreground colour.
  it.each([
    ["outline button", () => render(<Button variant="outline" className="text-destructive">Sil</Button>), "text-foreground"],
    ["ghost button", () => render(<Button variant="ghost" className="text-destructive">Kaldır</Button>), "text-foreground"],
    ["outline badge", () => render(<Badge variant="outline" className="text-destructive">Sil</Badge>), "text-foreground"],
  ])("a screen's colour on an %s overrides the variant's", (_name, draw, replaced) => {
    const { container } = draw();
    const classes = (container.firstElementChild as HTMLElement).classList;
    expect(classes.contains("text-destructive")).toBe(true);
    expect(classes.contains(replaced)).toBe(false);
  });

  it("keeps utilities that set different properties, and drops the empty parts", () => {
    expect(cn("text-sm text-foreground", false, null, undefined, "text-destructive")).toBe("text-sm text-destructive");
    expect(cn("h-9 px-4", "min-h-11 px-2")).toBe("h-9 min-h-11 px-2");
    expect(cn("max-w-[calc(100%-2rem)] sm:max-w-lg", "sm:max-w-3xl")).toBe("max-w-[calc(100%-2rem)] sm:max-w-3xl");
  });
});
