// The row above every page: the page title, the promotion slot (or what a waiting screen waits behind), the demo badge
// and the book switcher.
import { Megaphone } from "lucide-react";
import { useEffect, useRef, useState } from "react";
import { useTranslation } from "react-i18next";
import { api } from "../bridge/api";
import type { Workspace } from "../bridge/shapes";
import { Badge } from "../components/Badge";
import { SelectBox } from "../components/SelectBox";
import { useScreenWait, WaitLine } from "./databaseWait";
import { useWorkspaceMutation } from "./hooks";

export const PROMOTION_ROTATE_MS = 15_000;

const PROMOTIONS = [
  { id: "orvanta-cep", shortKey: "promo.ledgerShort", headlineKey: "promo.ledgerHeadline" },
  { id: "orvanta-stok", shortKey: "promo.stockShort", headlineKey: "promo.stockHeadline" },
] as const;

function PromotionSlot() {
  const { t } = useTranslation();
  const [index, setIndex] = useState(0);
  useEffect(() => {
    const timer = window.setInterval(() => setIndex((current) => (current + 1) % PROMOTIONS.length), PROMOTION_ROTATE_MS);
    return () => window.clearInterval(timer);
  }, []);
  const promotion = PROMOTIONS[index];
  return (
    <button
      type="button"
      title={t("promo.openHint")}
      onClick={() => {
        // Opening the address is best effort; a failure has no screen to report to.
        api.openPromotion(promotion.id).catch(() => undefined);
      }}
      className="hidden max-w-md min-w-0 items-center gap-2 rounded-md px-3 py-1.5 text-sm text-muted-foreground hover:bg-accent hover:text-accent-foreground md:flex print:hidden"
    >
      <Megaphone aria-hidden="true" className="size-4 shrink-0" />
      <span className="font-medium text-primary">{t(promotion.shortKey)}</span>
      <span className="truncate">{t(promotion.headlineKey)}</span>
    </button>
  );
}

function BookSwitcher({ workspace }: { workspace: Workspace }) {
  const { t } = useTranslation();
  const switchBook = useWorkspaceMutation((bookId: number) => api.setActiveBook(bookId));
  // The book last chosen, until the workspace shows it active. The list stays enabled while a switch runs, so that
  // it keeps the focus and an arrow pressed meanwhile goes on from the book chosen, not from the one still active;
  // the switches are sent one after another, the last choice last.
  const [wanted, setWanted] = useState<number | null>(null);
  const sent = useRef<number | null>(null);
  const activeId = workspace.activeBook?.id ?? null;
  const pending = switchBook.isPending;
  const { mutate } = switchBook;
  useEffect(() => {
    if (wanted === null || pending) return;
    if (wanted === activeId) {
      sent.current = null;
      setWanted(null);
    } else if (wanted !== sent.current) {
      sent.current = wanted;
      mutate(wanted, {
        // A failed switch is not shown; the list goes back to the active book.
        onError: () => {
          sent.current = null;
          setWanted(null);
        },
      });
    }
  }, [wanted, activeId, pending, mutate]);
  const books = workspace.books.filter((book) => !book.archived);
  if (activeId === null || books.length < 2) return null;
  return (
    <div className="flex items-center gap-2">
      <label htmlFor="book-switcher" className="text-sm text-muted-foreground">
        {t("books.switcherLabel")}
      </label>
      <SelectBox
        id="book-switcher"
        className="min-h-9 w-48 py-1"
        value={wanted ?? activeId}
        aria-busy={pending || undefined}
        options={books.map((book) => ({ value: book.id, label: book.name }))}
        onChange={(bookId) => {
          if (bookId !== null) setWanted(bookId);
        }}
      />
    </div>
  );
}

export function TopBar({ title, workspace }: { title: string; workspace: Workspace }) {
  const { t } = useTranslation();
  const wait = useScreenWait();
  return (
    <header className="app-topbar flex h-14 shrink-0 items-center gap-4 border-b border-border bg-card px-6 print:hidden">
      <h1 className="min-w-0 shrink-0 truncate text-xl font-semibold">{title}</h1>
      <div className="flex min-w-0 flex-1 justify-center">{wait === null ? <PromotionSlot /> : <WaitLine text={wait} />}</div>
      <div className="flex shrink-0 items-center gap-3">
        {workspace.activeBook?.isSample && <Badge variant="secondary">{t("demo.badge")}</Badge>}
        <BookSwitcher workspace={workspace} />
      </div>
    </header>
  );
}
