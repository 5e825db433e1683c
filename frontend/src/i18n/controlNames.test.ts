// A text that names a button, choice, tab or menu entry names it as the control is shown: each quoted name matches
// its control's label, no quoted name of the catalogue or the help goes unchecked, and the settings tabs and screens
// that texts send the user to are the ones the menu and the tab bar show.
import { describe, expect, it } from "vitest";
import { HELP_TOPICS } from "../pages/help/topics";
import { tr } from "./tr";

function flatten(tree: unknown, prefix: string, out: Array<[string, string]>): Array<[string, string]> {
  if (typeof tree === "string") out.push([prefix, tree]);
  else if (tree !== null && typeof tree === "object") {
    for (const [key, value] of Object.entries(tree)) flatten(value, prefix === "" ? key : `${prefix}.${key}`, out);
  }
  return out;
}

const catalogue = new Map(flatten(tr, "", []));
const helpTexts = flatten(HELP_TOPICS, "help", []).map(([, text]) => text);
const allTexts = [...catalogue.values(), ...helpTexts];

function label(key: string): string {
  const text = catalogue.get(key);
  if (text === undefined) throw new Error(`no text under ${key}`);
  return text;
}

const quoted = (text: string) => [...text.matchAll(/["“]([^"”]+)["”]/g)].map((match) => match[1]);

// Where a control is named ("help" for any help topic), the name, and the catalogue key of the control's label.
// A choice whose label goes on with a figure ("… (en çok {{amount}})") is named by what comes before it.
const named: Array<[string, string, string]> = [
  ["backup.failedBody", "Şimdi yedek al", "backup.now"],
  ["errors.file_not_selected", "Dosya seç", "import.pickFile"],
  ["errors.revision_snapshot_corrupt", "Şimdi denetle", "security.checkAction"],
  ["errors.repeat_not_supported", "Bu işlem düzenli tekrarlanıyor", "transactionForm.repeats"],
  ["errors.import_amount_columns_conflict", "Tutar", "import.fieldAmount"],
  ["errors.import_amount_columns_conflict", "Gelir", "import.fieldIncome"],
  ["errors.import_amount_columns_conflict", "Gider", "import.fieldExpense"],
  ["import.mapHint", "Aktarılmasın", "import.fieldNone"],
  ["import.doneHint", "Excel'den Aktar", "nav.import"],
  ["import.doneHint", "Önceki aktarımlar", "import.historyTitle"],
  ["recurring.modeConfirmHint", "Kaydet", "common.save"],
  ["refundForm.exceedsOpenIncome", "Aldığım parayı geri ver", "refundForm.wayCashIncome"],
  ["refundForm.exceedsOpenExpense", "Ödediğim parayı geri al", "refundForm.wayCashExpense"],
  ["refundForm.exceedsPaidIncome", "Alacaktan düş", "refundForm.wayOpenIncome"],
  ["refundForm.exceedsPaidExpense", "Borçtan düş", "refundForm.wayOpenExpense"],
  ["help", "Başla", "setup.start"],
  ["help", "Önce örnek verilerle denemek istiyorum", "setup.tryDemo"],
  ["help", "Mevcut para", "home.cash"],
  ["help", "Gelir ekle", "home.addIncome"],
  ["help", "Gider ekle", "home.addExpense"],
  ["help", "Kaydet", "transactionForm.save"],
  ["help", "Düzenle", "common.edit"],
  ["help", "Bir faaliyete bağla", "ledgerFields.activityLink"],
  ["help", "Geri al", "common.undo"],
  ["help", "İade al", "transactionForm.refundExpense"],
  ["help", "İade et", "transactionForm.refundIncome"],
  ["help", "Hesap ekle", "accountsPage.add"],
  ["help", "Başka bir defter aç", "booksCard.openAnother"],
  ["help", "Defter", "books.switcherLabel"],
  ["help", "Başka deftere aktar", "accountsPage.interbook"],
  ["help", "Faaliyet ekle", "activities.addPROJECT"],
  ["help", "Satış kanalı ekle", "activities.addCHANNEL"],
  ["help", "İş ekle", "activities.addJOB"],
  ["help", "Alacak ekle", "debts.addReceivable"],
  ["help", "Borç ekle", "debts.addPayable"],
  ["help", "Sonra alacağım (vadeli)", "transactionForm.deferredIncome"],
  ["help", "Sonra ödeyeceğim (vadeli)", "transactionForm.deferredExpense"],
  ["help", "Aktar", "import.confirmAction"],
  ["help", "Şimdi yedek al", "backup.now"],
  ["help", "Yedekten geri yükle", "backup.restore"],
  ["help", "Parolamı unuttum", "security.forgot"],
  ["help", "Son yedek alınamadı", "backup.failedTitle"],
  ["help", "Program verilerinizi açamadı", "start.failedTitle"],
];

// Quoted words that name no control: a status, a category, a file's column, a message's own words, a figure.
const notControls = new Set([
  "olası mükerrer",
  "Borç",
  "Alacak",
  "Tahsil edilemeyen alacak",
  "net kâr",
  "Bu tarih kilitli bir döneme ait",
]);

describe("texts that name a control", () => {
  it.each(named)("%s names %s as its control reads", (where, name, labelKey) => {
    const texts = where === "help" ? helpTexts : [label(where)];
    expect(texts.some((text) => quoted(text).includes(name))).toBe(true);
    const shown = label(labelKey);
    if (shown !== name) expect(shown.startsWith(`${name} (`)).toBe(true);
  });

  it("leaves no quoted name unchecked", () => {
    const known = new Set(named.map(([, name]) => name));
    const unchecked = allTexts
      .flatMap(quoted)
      .filter((name) => !name.includes("{{") && !known.has(name) && !notControls.has(name));
    expect(unchecked).toEqual([]);
  });

  it("sends the user only to settings tabs that the tab bar shows", () => {
    const tabs = [...catalogue].filter(([key]) => key.startsWith("settings.tab") && key !== "settings.tabsLabel").map(([, text]) => text);
    const wrong = allTexts
      .flatMap((text) => [...text.matchAll(/Ayarlar › ([^.,;"]+)/g)].map((match) => match[1]))
      .filter((rest) => !tabs.some((tab) => rest === tab || (rest.startsWith(tab) && /^['’ ]/.test(rest.slice(tab.length)))));
    expect(wrong).toEqual([]);
  });

  it("names only screens that the menu shows", () => {
    const menu = [...catalogue].filter(([key]) => key.startsWith("nav.")).map(([, text]) => text);
    // Capitalised words before "ekran…" that are no menu entry: the sentence's own words and two screens of the frame.
    const noScreen = new Set(["Bu", "Aradığınız", "Ana", "Bütün", "Kilit", "Program"]);
    const wrong = allTexts
      .flatMap((text) => [...text.matchAll(/((?:\p{Lu}[\p{L}']*)(?:(?: ve | ya da |, | )\p{Lu}[\p{L}']*)*) ekran/gu)].map((match) => match[1]))
      .filter((names) => !noScreen.has(names))
      .filter((names) => {
        const isEntry = (part: string) => menu.some((entry) => part === entry || part.endsWith(` ${entry}`));
        // A whole entry may hold "ve" itself ("Borç ve Alacak"); else each of the screens joined is one.
        return !isEntry(names) && !names.split(/ ve | ya da |, /).every(isEntry);
      });
    expect(wrong).toEqual([]);
  });
});
