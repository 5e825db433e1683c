// Debts, loans, the card panel and the budget in a real browser against the real back end. The tests run in order on
// one data folder: each checks what the screen shows and what the back end stored.
import { test, before, after } from "node:test";
import assert from "node:assert/strict";
import { openSession, closeSession, localToday, plain, sessionHelpers, setUpBook, addAccount } from "./helpers.mjs";

let session, page, bookId, kasaId, cardId;
let ok, shot, panel, toast, go, accountBalance;

before(async () => {
  session = await openSession();
  ({ page } = session);
  ({ ok, shot, panel, toast, go, balanceOf: accountBalance } = sessionHelpers(session));
  bookId = await setUpBook(session);
  kasaId = (await addAccount(session, bookId, { kind: "CASH", name: "Kasa", openingAmount: "10.000" })).id;
  const card = { limit: "20.000", statementDay: 10, dueDay: 20 };
  cardId = (await addAccount(session, bookId, { kind: "CREDIT_CARD", name: "Bonus", openingAmount: "1.500", card })).id;
  await ok("add_party", { bookId, input: { name: "Ahmet", phone: null, company: null, note: null, role: null } });
});
after(() => closeSession(session));

const debts = async () => (await ok("list_debts", { bookId, today: localToday() })).debts;
const balanceOf = (accountId) => accountBalance(bookId, accountId);

test("a loan given is added from the debt form and its money leaves the chosen account", async () => {
  await go("/debts");
  await page.getByText("Henüz borç ya da alacak kaydı yok").waitFor();
  await page.getByRole("button", { name: "Alacak ekle" }).click();
  const form = panel("Alacak ekle");
  await form.getByLabel("Kimden alacaksınız?").selectOption({ label: "Ahmet" });
  await form.getByLabel("Tutar").fill("1.000");
  await form.getByText("1.000,00 ₺ olarak kaydedilecek").waitFor();
  await form.getByRole("group", { name: "Para hangi hesaptan çıktı?" }).getByText("Kasa").click();
  await form.getByLabel(/Açıklama/).fill("Düğün için");
  await shot("debt-form");
  await form.getByRole("button", { name: "Kaydet" }).click();
  await toast("Kayıt eklendi.");
  const [stored] = await debts();
  assert.equal(stored.origin, "LENT");
  assert.equal(stored.amount, "100000");
  assert.equal(stored.partyName, "Ahmet");
  assert.equal(stored.description, "Düğün için");
  assert.equal(await balanceOf(kasaId), "900000");
  const row = page.getByRole("list", { name: "Açık borç ve alacaklar" }).getByRole("listitem").filter({ hasText: "Ahmet" });
  assert.match(plain(await row.textContent()), /Verilen borç · Düğün için · Vadesiz/);
});

test("a part is collected in the settle panel, and the rest is written off after confirmation", async () => {
  await page.getByRole("button", { name: "Tahsilat al: Ahmet" }).click();
  const form = panel("Tahsilat al");
  const amount = form.getByLabel("Tutar");
  await amount.waitFor();
  assert.equal(await amount.inputValue(), "1.000,00");
  await amount.fill("400");
  await form.getByRole("button", { name: "Kaydet" }).click();
  await toast("Tahsilat kaydedildi.");
  let [stored] = await debts();
  assert.equal(stored.paid, "40000");
  assert.equal(stored.remaining, "60000");
  assert.equal(await balanceOf(kasaId), "940000");

  await page.getByRole("button", { name: "Tahsilat al: Ahmet" }).click();
  const again = panel("Tahsilat al");
  await again.getByRole("button", { name: "Tahsil edemeyeceğim, kapat" }).click();
  const confirm = panel("Ahmet adlı kişiden alacağınız kapatılsın mı?");
  assert.match(plain(await confirm.textContent()), /Kalan 600,00 ₺ tahsil edilmemiş olarak kapatılır/);
  await confirm.getByRole("button", { name: "Tahsil edemeyeceğim, kapat" }).click();
  await toast("Alacak kapatıldı.");
  [stored] = await debts();
  assert.equal(stored.done, true);
  assert.equal(stored.writtenOff, "60000");
  await page.getByText("Tamamlanan (1)").click();
  await page.getByRole("list", { name: "Tamamlanan kayıtlar" }).getByText("Tahsil edilemedi", { exact: true }).waitFor();
  await shot("debts-done");
});

test("a running loan is added with its plan summary, one instalment is paid and the payment cancelled", async () => {
  await go("/loans");
  await page.getByText("Henüz kredi eklemediniz").waitFor();
  await page.getByRole("button", { name: "Kredi ekle" }).click();
  const form = panel("Kredi ekle");
  await form.getByLabel("Kredinin adı").fill("İhtiyaç kredisi");
  await form.getByLabel("Aylık taksit tutarı").fill("1.000");
  await form.getByLabel("Kalan taksit sayısı").fill("3");
  await form.getByLabel("Sonraki ödeme tarihi").fill("2030-01-15");
  const summary = form.getByRole("status").filter({ hasText: "Ödeme planı özeti" });
  await summary.waitFor();
  assert.match(plain(await summary.textContent()), /Toplam geri ödeme3\.000,00 ₺/);
  assert.match(plain(await summary.textContent()), /Son taksit: 15\.03\.2030/);
  await shot("loan-form");
  await form.getByRole("button", { name: "Kaydet" }).click();
  await toast("Kredi eklendi.");
  const [loan] = await ok("list_loans", { bookId, today: localToday() });
  assert.equal(loan.name, "İhtiyaç kredisi");
  assert.equal(loan.calculated, false);
  assert.equal(loan.termCount, 3);

  await page.getByRole("button", { name: "Planı aç: İhtiyaç kredisi" }).click();
  const sheet = panel("Ödeme planı");
  await sheet.getByRole("table", { name: "Ödeme planı" }).waitFor();
  assert.equal(await sheet.getByRole("table").getByRole("row").count(), 4);
  await sheet.getByRole("button", { name: "1. taksiti öde" }).click();
  assert.equal(await sheet.getByLabel("Ödenen tutar").inputValue(), "1.000,00");
  await sheet.getByRole("group", { name: "Para hangi hesaptan çıktı?" }).getByText("Kasa").click();
  await sheet.getByRole("button", { name: "Ödemeyi kaydet" }).click();
  await toast("Taksit ödemesi kaydedildi.");
  await sheet.getByRole("table", { name: "Ödeme planı" }).waitFor();
  let detail = await ok("get_loan", { bookId, loanId: loan.id, today: localToday() });
  assert.equal(detail.installments[0].status, "PAID");
  assert.equal(detail.payments.length, 1);
  assert.equal(await balanceOf(kasaId), "840000");
  await shot("loan-plan");

  await sheet.getByRole("button", { name: /^İptal et: .* tarihli ödeme$/ }).click();
  await toast("Ödeme iptal edildi.");
  detail = await ok("get_loan", { bookId, loanId: loan.id, today: localToday() });
  assert.equal(detail.payments.length, 0);
  assert.equal(detail.installments[0].status, "DUE");
  await page.keyboard.press("Escape");
});

test("the card panel shows the card's debt and hands its payment to the transfer form", async () => {
  await go("/accounts");
  await page.getByRole("button", { name: "Ekstre: Bonus" }).click();
  const card = panel("Ekstre");
  await card.getByText("Toplam kart borcu").waitFor();
  const text = plain(await card.textContent());
  assert.match(text, /Toplam kart borcu1\.500,00 ₺/);
  assert.match(text, /Kullanılabilir limit18\.500,00 ₺Limit 20\.000,00 ₺/);
  await shot("card-panel");
  await card.getByRole("button", { name: "Kart borcunu öde" }).click();
  const form = panel("Hesaplar arası transfer");
  assert.equal(await form.getByLabel("Tutar").inputValue(), "1.500,00");
  await form.getByRole("button", { name: "Kaydet" }).click();
  await toast("Transfer kaydedildi.");
  assert.equal(await balanceOf(cardId), "0");
});

test("an overall monthly limit is set on the budget page and shown with its usage", async () => {
  await go("/budget");
  await page.getByText("Henüz harcama sınırı koymadınız").waitFor();
  await page.getByRole("button", { name: "Aylık sınır koy" }).click();
  const form = panel("Aylık harcama sınırı");
  await form.getByLabel("Aylık sınır").fill("5.000");
  await form.getByRole("button", { name: "Kaydet" }).click();
  await toast("Sınır kaydedildi.");
  const month = `${localToday().slice(0, 8)}01`;
  const stored = await ok("get_budget", { bookId, month });
  assert.equal(stored.general.limit, "500000");
  const bar = page.getByRole("progressbar", { name: "Bu ay harcanan kullanımı" });
  await bar.waitFor();
  // The written-off receivable is this month's expense, so the limit is already in use.
  assert.equal(await bar.getAttribute("aria-valuetext"), `Yüzde ${stored.general.percent} kullanıldı`);
  await shot("budget");
});
