// The guide's fourteen topics keep their identifiers, titles and order, and every section has a body.
import { describe, expect, it } from "vitest";
import { HELP_TOPICS } from "./topics";

describe("help topics", () => {
  it("has the fourteen topics in order", () => {
    expect(HELP_TOPICS.map((topic) => [topic.id, topic.title])).toEqual([
      ["ilk-kullanim", "İlk kullanım"],
      ["gelir-gider", "Gelir ve gider yönetimi"],
      ["hesaplar", "Hesaplar ve finansal işlemler"],
      ["defterler-kanallar", "Birden çok defter ve satış kanalları"],
      ["borc-alacak", "Borç ve alacak takibi"],
      ["duzenli-vadeli", "Düzenli ve vadeli işlemler"],
      ["doviz", "Dövizli işlemler"],
      ["raporlar", "Raporların anlamları"],
      ["excel", "Excel aktarımı ve dışa aktarma"],
      ["yedekleme", "Yedekleme ve geri yükleme"],
      ["kilit", "Uygulama kilidi ve kurtarma kodu"],
      ["guvenlik-gizlilik", "Veri güvenliği ve gizlilik"],
      ["sorunlar", "Sık karşılaşılan sorunlar"],
      ["guncelleme", "Güncelleme ve yeniden kurulum"],
    ]);
  });

  it("gives every section a heading unique in its topic and a non-empty body", () => {
    for (const topic of HELP_TOPICS) {
      const headings = topic.sections.map((section) => section.heading);
      expect(new Set(headings).size).toBe(headings.length);
      for (const section of topic.sections) {
        const items = "text" in section ? section.text : "steps" in section ? section.steps : section.points;
        expect(items.length).toBeGreaterThan(0);
        expect(items.every((item) => item.trim().length > 0)).toBe(true);
      }
    }
  });
});
