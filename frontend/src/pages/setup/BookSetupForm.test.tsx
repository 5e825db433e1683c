// The book setup form and the first-run screen: purpose cards, the suggested name, the checks before sending.
import { screen, waitFor } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { describe, expect, it, vi } from "vitest";
import { book, errorReply, installBridge, type Handler } from "../../test/stubBridge";
import { renderWithProviders } from "../../test/renderWithProviders";
import { todayLocal } from "../../format/dates";
import { BookSetupForm } from "./BookSetupForm";
import { SetupScreen } from "./SetupScreen";

const profiles = [
  { id: "personal", label: "Kişisel", description: "Ev bütçesi", suggestedBookName: "Evim" },
  { id: "family", label: "Aile", description: "Aile bütçesi", suggestedBookName: "Ailemiz" },
  { id: "weird", label: "Başka", description: "Başka bir amaç", suggestedBookName: "Defterim" },
];

function backend(overrides: Record<string, Handler> = {}) {
  return installBridge({ list_profiles: () => profiles, ...overrides });
}

function form(onSubmit = vi.fn(), withCurrency = false) {
  renderWithProviders(
    <BookSetupForm submitLabel="Başla" pending={false} error={null} onSubmit={onSubmit} withCurrency={withCurrency} />,
  );
  return onSubmit;
}

describe("BookSetupForm", () => {
  it("shows only the purpose message when nothing is chosen", async () => {
    backend();
    const onSubmit = form();
    await userEvent.click(await screen.findByRole("button", { name: "Başla" }));
    expect(screen.getByText("Size uygun olanı seçin. Sonradan değiştirebilirsiniz.")).toBeTruthy();
    expect(screen.queryByText("Bir ad yazmanız gerekiyor. Kaydınız yapılmadı.")).toBeNull();
    expect(onSubmit).not.toHaveBeenCalled();
  });

  it("fills the suggested name on the first choice, but never over a typed name", async () => {
    backend();
    form();
    const name = (await screen.findByLabelText("Defterinizin adı")) as HTMLInputElement;
    await userEvent.click(screen.getByLabelText(/Kişisel/));
    expect(name.value).toBe("Evim");
    await userEvent.click(screen.getByLabelText(/Aile/));
    expect(name.value).toBe("Ailemiz");
    await userEvent.clear(name);
    await userEvent.type(name, "Bizim ev");
    await userEvent.click(screen.getByLabelText(/Kişisel/));
    expect(name.value).toBe("Bizim ev");
  });

  it("refuses a blank name with the name_required sentence, which vanishes once the field is filled", async () => {
    backend();
    const onSubmit = form();
    await userEvent.click(await screen.findByLabelText(/Aile/));
    const name = screen.getByLabelText("Defterinizin adı");
    await userEvent.clear(name);
    await userEvent.type(name, "   ");
    await userEvent.click(screen.getByRole("button", { name: "Başla" }));
    expect(screen.getByText("Bir ad yazmanız gerekiyor. Kaydınız yapılmadı.")).toBeTruthy();
    expect(onSubmit).not.toHaveBeenCalled();
    await userEvent.type(name, "Ev");
    expect(screen.queryByText("Bir ad yazmanız gerekiyor. Kaydınız yapılmadı.")).toBeNull();
    await userEvent.click(screen.getByRole("button", { name: "Başla" }));
    expect(onSubmit).toHaveBeenCalledWith("family", "   Ev", null);
  });

  it("leaving the currency untouched sends null although the first currency is shown", async () => {
    backend({
      list_currencies: () => [
        { code: "TRY", name: "Türk lirası", symbol: "₺" },
        { code: "USD", name: "ABD doları", symbol: "$" },
      ],
    });
    const onSubmit = form(vi.fn(), true);
    const select = (await screen.findByLabelText(/Para birimi/)) as HTMLSelectElement;
    expect(select.value).toBe("TRY");
    expect(screen.getByRole("option", { name: "ABD doları ($)" })).toBeTruthy();
    await userEvent.click(screen.getByLabelText(/Aile/));
    await userEvent.click(screen.getByRole("button", { name: "Başla" }));
    expect(onSubmit).toHaveBeenLastCalledWith("family", "Ailemiz", null);
    await userEvent.selectOptions(select, "USD");
    await userEvent.click(screen.getByRole("button", { name: "Başla" }));
    expect(onSubmit).toHaveBeenLastCalledWith("family", "Ailemiz", "USD");
  });

  it("replaces itself with a retryable notice when the purposes cannot be loaded", async () => {
    let fail = true;
    backend({
      list_profiles: () => {
        if (fail) throw errorReply("profile_catalog_invalid", {}, "UNEXPECTED");
        return profiles;
      },
    });
    form();
    expect(await screen.findByText("Kurulum bilgileri yüklenemedi")).toBeTruthy();
    expect(screen.queryByLabelText("Defterinizin adı")).toBeNull();
    fail = false;
    await userEvent.click(screen.getByRole("button", { name: "Yeniden dene" }));
    expect(await screen.findByLabelText("Defterinizin adı")).toBeTruthy();
  });
});

describe("SetupScreen", () => {
  it("starts a demo of the personal purpose with today's date when nothing is chosen", async () => {
    const stub = backend({
      create_demo: () => ({ setupComplete: false, activeBook: book(9, "Demo", { isSample: true }), books: [], modules: [] }),
    });
    renderWithProviders(<SetupScreen />);
    await userEvent.click(await screen.findByRole("button", { name: "Önce örnek verilerle denemek istiyorum" }));
    await waitFor(() => expect(stub.callsOf("create_demo")).toEqual([{ profile: "personal", today: todayLocal() }]));
  });

  it("starts the demo of the chosen purpose", async () => {
    const stub = backend({ create_demo: () => ({ setupComplete: false, activeBook: null, books: [], modules: [] }) });
    renderWithProviders(<SetupScreen />);
    await userEvent.click(await screen.findByLabelText(/Aile/));
    await userEvent.click(screen.getByRole("button", { name: "Önce örnek verilerle denemek istiyorum" }));
    await waitFor(() => expect(stub.callsOf("create_demo")).toHaveLength(1));
    expect(stub.callsOf("create_demo")[0].profile).toBe("family");
  });

  it.each([
    ["already_exists", "Bu adla bir kayıt zaten var. Yeni kayıt yapılmadı. Başka bir ad seçin."],
    ["name_too_long", "Ad çok uzun. Kaydınız yapılmadı. En çok 60 harf yazın."],
  ])("a refused setup (%s) shows 'Defter oluşturulamadı' and keeps the typed name", async (code, sentence) => {
    backend({
      complete_setup: () => {
        throw errorReply(code, {}, "VALIDATION");
      },
    });
    renderWithProviders(<SetupScreen />);
    await userEvent.click(await screen.findByLabelText(/Kişisel/));
    await userEvent.click(screen.getByRole("button", { name: "Başla" }));
    expect(await screen.findByText("Defter oluşturulamadı")).toBeTruthy();
    expect(screen.getByText(sentence)).toBeTruthy();
    expect((screen.getByLabelText("Defterinizin adı") as HTMLInputElement).value).toBe("Evim");
  });
});
