// The amount field previews how the system reads the typed text, and only for the text still in the field.
import { act, screen, waitFor } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { useState } from "react";
import { describe, expect, it } from "vitest";
import { installBridge } from "../test/stubBridge";
import { renderWithProviders } from "../test/renderWithProviders";
import { queryKeys } from "../app/queryClient";
import { AmountInput } from "./AmountInput";

function Form({ currency = "TRY" }: { currency?: string }) {
  const [value, setValue] = useState("");
  return (
    <AmountInput
      id="tutar"
      bookId={7}
      currency={currency}
      value={value}
      onChange={setValue}
      previewLabel={(amount) => `${amount} olarak kaydedilecek`}
    />
  );
}

const previewLine = () => document.getElementById("tutar-preview")?.textContent;

async function settle() {
  await act(async () => {
    await new Promise((resolve) => setTimeout(resolve, 320));
  });
}

describe("AmountInput", () => {
  it("shows the system's reading once typing stops, empties at once on the next key, keeps the text as typed", async () => {
    const stub = installBridge({
      preview_amount: ({ text }) => ({ minor: text === "1.250,50" ? "125050" : "1250505", ambiguous: false }),
    });
    renderWithProviders(<Form />);
    const field = screen.getByRole("textbox") as HTMLInputElement;
    await userEvent.type(field, "1.250,50");
    await settle();
    await waitFor(() => expect(previewLine()).toBe("1.250,50\u00a0₺ olarak kaydedilecek"));
    expect(stub.callsOf("preview_amount")).toEqual([{ bookId: 7, text: "1.250,50", currency: "TRY" }]);
    await userEvent.type(field, "5");
    expect(previewLine()).toBe("");
    expect(field.value).toBe("1.250,505");
  });

  it("sends the trimmed text, asks again for nothing already previewed, and sends nothing for blanks", async () => {
    const stub = installBridge({ preview_amount: () => ({ minor: "500", ambiguous: true }) });
    renderWithProviders(<Form />);
    const field = screen.getByRole("textbox");
    await userEvent.type(field, "   ");
    await settle();
    expect(stub.callsOf("preview_amount")).toHaveLength(0);
    await userEvent.type(field, "5 ");
    await settle();
    await userEvent.type(field, "0");
    await settle();
    await userEvent.type(field, "{Backspace}");
    await settle();
    expect(stub.callsOf("preview_amount").map((args) => args.text)).toEqual(["5", "5 0"]);
    await waitFor(() => expect(previewLine()).toBe("5,00\u00a0₺ olarak kaydedilecek"));
  });

  it("shows nothing when the preview fails", async () => {
    installBridge({
      preview_amount: () => {
        throw { code: "invalid_amount", kind: "VALIDATION", messageKey: "errors.invalid_amount", params: {} };
      },
    });
    const { queryClient } = renderWithProviders(<Form />);
    await userEvent.type(screen.getByRole("textbox"), "abc");
    await settle();
    // Read once the refusal has come back and been drawn, not while the question is still on its way.
    await waitFor(() => expect(queryClient.getQueryState(queryKeys.amountPreview(7, "TRY", "abc"))?.status).toBe("error"));
    expect(previewLine()).toBe("");
  });

  it.each([
    ["TRY", "₺"],
    ["USD", "$"],
    ["EUR", "€"],
    ["GBP", "£"],
    ["CHF", "CHF"],
  ])("carries the symbol of %s inside the field", (currency, symbol) => {
    renderWithProviders(<Form currency={currency} />);
    expect(document.querySelector("[aria-hidden=true].pointer-events-none")?.textContent).toBe(symbol);
  });
});
