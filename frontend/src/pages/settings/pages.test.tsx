// The settings tabs, the about and appearance tabs and the help page, chosen by their address parameters.
import { screen, waitFor } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { describe, expect, it } from "vitest";
import { Route, Routes, useLocation } from "react-router";
import { queryKeys } from "../../app/queryClient";
import { appInfo, installBridge } from "../../test/stubBridge";
import { renderWithProviders } from "../../test/renderWithProviders";
import { HelpPage } from "../help/HelpPage";
import { SettingsPage } from "./SettingsPage";

function Where() {
  const location = useLocation();
  return <output data-testid="where">{location.pathname + location.search}</output>;
}

function at(path: string) {
  return renderWithProviders(
    <>
      <Routes>
        <Route path="/settings" element={<SettingsPage />} />
        <Route path="/help" element={<HelpPage />} />
        <Route path="*" element={null} />
      </Routes>
      <Where />
    </>,
    { path },
  );
}

describe("settings tabs", () => {
  it.each([
    ["/settings", "Defter"],
    ["/settings?tab=nonsense", "Defter"],
    ["/settings?tab=backup", "Yedekleme"],
    ["/settings?tab=about", "Hakkında"],
  ])("%s selects the tab %s", (path, label) => {
    installBridge({ get_app_info: () => appInfo });
    at(path);
    expect(screen.getByRole("tab", { name: label }).getAttribute("aria-selected")).toBe("true");
  });

  it("lists the eight tabs in order and rewrites the address when one is chosen", async () => {
    at("/settings");
    expect(screen.getAllByRole("tab").map((tab) => tab.textContent)).toEqual([
      "Defter",
      "Kategoriler",
      "Yedekleme",
      "Güvenlik",
      "İptal edilen kayıtlar",
      "İşlem geçmişi",
      "Görünüm",
      "Hakkında",
    ]);
    await userEvent.click(screen.getByRole("tab", { name: "Görünüm" }));
    expect(screen.getByTestId("where").textContent).toBe("/settings?tab=appearance");
    expect(screen.getByText("Örnek: Bu ay 12.450,75 ₺ gelir, 9.870,00 ₺ gider.")).toBeTruthy();
  });

  it("the about tab shows version and data folder once known, and only program and licence when the call fails", async () => {
    installBridge({ get_app_info: () => appInfo });
    const first = at("/settings?tab=about");
    expect(await screen.findByText("1.4.0")).toBeTruthy();
    expect(screen.getByText(appInfo.dataDir)).toBeTruthy();
    first.unmount();
    installBridge({
      get_app_info: () => {
        throw "no database";
      },
    });
    const { queryClient } = at("/settings?tab=about");
    // The same two rows show while the call is on its way: the check waits for the failure to have come back.
    await waitFor(() => expect(queryClient.getQueryState(queryKeys.appInfo)?.status).toBe("error"));
    expect(screen.getAllByRole("term").map((term) => term.textContent)).toEqual(["Program", "Lisans"]);
    expect(screen.queryByRole("alert")).toBeNull();
  });

  it("the appearance tab applies and stores the theme and the text size at once", async () => {
    at("/settings?tab=appearance");
    await userEvent.click(screen.getByLabelText("Koyu"));
    await userEvent.click(screen.getByLabelText("Çok büyük"));
    expect(document.documentElement.classList.contains("dark")).toBe(true);
    expect(document.documentElement.dataset.fontScale).toBe("xlarge");
    expect(window.localStorage.getItem("ov.ui.theme")).toBe("dark");
    expect(window.localStorage.getItem("ov.ui.fontScale")).toBe("xlarge");
    expect(screen.getByText("Ctrl+B")).toBeTruthy();
    await userEvent.click(screen.getByLabelText("Açık"));
    expect(document.documentElement.classList.contains("dark")).toBe(false);
  });
});

describe("help page", () => {
  it.each([
    ["/help", "İlk kullanım"],
    ["/help?konu=kilit", "Uygulama kilidi ve kurtarma kodu"],
    ["/help?konu=yok-boyle", "İlk kullanım"],
  ])("%s shows %s", (path, title) => {
    at(path);
    expect(screen.getByRole("heading", { level: 2, name: title })).toBeTruthy();
    expect(screen.getByText("Bu yardım programla birlikte gelir; okumak için internet gerekmez.")).toBeTruthy();
  });

  it("choosing a topic rewrites the address's konu", async () => {
    at("/help");
    await userEvent.selectOptions(screen.getByLabelText("Yardım konuları"), "Dövizli işlemler");
    expect(screen.getByTestId("where").textContent).toBe("/help?konu=doviz");
    expect(screen.getByRole("heading", { level: 2, name: "Dövizli işlemler" })).toBeTruthy();
  });
});
