// Sets up the one-language message catalogue before anything is drawn.
import i18next, { type i18n as I18n } from "i18next";
import { initReactI18next } from "react-i18next";
import { tr } from "./tr";

export function setupI18n(): I18n {
  if (!i18next.isInitialized) {
    void i18next.use(initReactI18next).init({
      lng: "tr",
      fallbackLng: "tr",
      supportedLngs: ["tr"],
      defaultNS: "common",
      ns: ["common"],
      resources: { tr: { common: tr } },
      // The view layer escapes; the catalogue's parameters are already formatted texts.
      interpolation: { escapeValue: false },
      returnNull: false,
      initAsync: false,
    });
  }
  return i18next;
}

export { i18next };
