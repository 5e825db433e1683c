// The books card (open, archive, delete, create books) and the demo-book card of the settings' book tab.
import { useState } from "react";
import { useTranslation } from "react-i18next";
import { api } from "../../bridge/api";
import { ledgerApiB } from "../../bridge/api_ledger_b";
import type { Book } from "../../bridge/shapes";
import { holdsDatabase } from "../../app/databaseWait";
import { useActiveBook, useWorkspace, useWorkspaceMutation } from "../../app/hooks";
import { Badge } from "../../components/Badge";
import { Button } from "../../components/Button";
import { Card, CardContent, CardDescription, CardHeader, CardTitle } from "../../components/Card";
import { Dialog, DialogContent, DialogDescription, DialogFooter, DialogHeader, DialogTitle } from "../../components/Dialog";
import { Field } from "../../components/Field";
import { focusContentArea } from "../../components/focusReturn";
import { Notice } from "../../components/Notice";
import { TextInput } from "../../components/TextInput";
import { useToast } from "../../components/Toast";
import { errorText } from "../../i18n/errorText";
import { BookSetupForm } from "../setup/BookSetupForm";
import { ErrorLine } from "../shared/panelParts";

export function BooksCard() {
  const { t } = useTranslation();
  const { data: workspace } = useWorkspace();
  const active = useActiveBook();
  const toast = useToast();
  const [deleting, setDeleting] = useState<Book | null>(null);
  const [creating, setCreating] = useState(false);

  const activate = useWorkspaceMutation((bookId: number) => api.setActiveBook(bookId));
  const archive = useWorkspaceMutation((change: { bookId: number; archived: boolean }) =>
    ledgerApiB.setBookArchived(change.bookId, change.archived),
  );
  const create = useWorkspaceMutation((input: { profile: string; name: string; currency: string | null }) =>
    api.createBook([input.profile], input.name, input.currency),
  );

  const books = (workspace?.books ?? []).filter((book) => !book.isSample);
  const busy = activate.isPending || archive.isPending;
  const rowError = activate.error ?? archive.error;

  return (
    <Card>
      <CardHeader>
        <CardTitle>{t("booksCard.title")}</CardTitle>
        <CardDescription>{t("booksCard.description")}</CardDescription>
      </CardHeader>
      <CardContent className="flex flex-col gap-4">
        {books.length > 1 && (
          <div className="flex flex-col gap-2">
            <ul aria-label={t("booksCard.listLabel")} className="flex flex-col divide-y divide-border">
              {books.map((book) => {
                const isActive = book.id === active.id;
                return (
                  <li key={book.id} className="flex flex-wrap items-center gap-3 py-3">
                    <span className="text-lg font-medium">{book.name}</span>
                    {isActive && <Badge>{t("booksCard.activeBadge")}</Badge>}
                    {book.archived && <Badge variant="outline">{t("booksCard.archivedBadge")}</Badge>}
                    <span className="flex-1" />
                    {!isActive && !book.archived && (
                      <Button
                        variant="outline"
                        className="min-h-11"
                        disabled={busy}
                        aria-label={t("booksCard.openOf", { name: book.name })}
                        onClick={() => activate.mutate(book.id)}
                      >
                        {t("booksCard.open")}
                      </Button>
                    )}
                    <Button
                      variant="outline"
                      className="min-h-11"
                      disabled={busy}
                      aria-label={t(book.archived ? "booksCard.unarchiveOf" : "booksCard.archiveOf", { name: book.name })}
                      onClick={() => archive.mutate({ bookId: book.id, archived: !book.archived })}
                    >
                      {t(book.archived ? "booksCard.unarchive" : "booksCard.archive")}
                    </Button>
                    <Button
                      variant="outline"
                      className="min-h-11 text-destructive hover:text-destructive"
                      disabled={busy}
                      aria-label={t("booksCard.deleteOf", { name: book.name })}
                      onClick={() => setDeleting(book)}
                    >
                      {t("booksCard.delete")}
                    </Button>
                  </li>
                );
              })}
            </ul>
            <ErrorLine error={rowError} />
          </div>
        )}
        <div>
          <Button
            variant="outline"
            className="min-h-11"
            onClick={() => {
              create.reset();
              setCreating(true);
            }}
          >
            {t("booksCard.openAnother")}
          </Button>
        </div>
      </CardContent>

      <Dialog open={creating} onOpenChange={setCreating}>
        <DialogContent className="max-h-[90vh] overflow-y-auto sm:max-w-3xl" closeLabel={t("common.close")}>
          <DialogHeader>
            <DialogTitle>{t("booksCard.openAnother")}</DialogTitle>
            <DialogDescription>{t("booksCard.openAnotherText")}</DialogDescription>
          </DialogHeader>
          <BookSetupForm
            withCurrency
            submitLabel={t("booksCard.create")}
            pending={create.isPending}
            error={create.error}
            onSubmit={(profile, name, currency) =>
              create.mutate(
                { profile, name, currency },
                {
                  onSuccess: () => {
                    setCreating(false);
                    toast(t("booksCard.created"));
                  },
                },
              )
            }
          />
        </DialogContent>
      </Dialog>
      {deleting && <DeleteBookDialog book={deleting} onClose={() => setDeleting(null)} />}
    </Card>
  );
}

export function DeleteBookDialog({ book, onClose }: { book: Book; onClose: () => void }) {
  const { t } = useTranslation();
  const toast = useToast();
  const [typed, setTyped] = useState("");
  const remove = useWorkspaceMutation((typedName: string) => ledgerApiB.deleteBook(book.id, typedName), holdsDatabase("deleteBook"));
  // The name must match exactly, letter case included; only surrounding spaces are forgiven, as the command forgives them.
  const confirmed = typed.trim() === book.name && !remove.isPending;
  return (
    <Dialog open onOpenChange={(open) => !open && onClose()}>
      <DialogContent>
        <DialogHeader>
          <DialogTitle>{t("booksCard.deleteTitle", { name: book.name })}</DialogTitle>
          <DialogDescription>{t("booksCard.deleteText")}</DialogDescription>
        </DialogHeader>
        {/* A form, so that Enter in the name field deletes as the button does. */}
        <form
          className="flex flex-col gap-4"
          onSubmit={(event) => {
            event.preventDefault();
            if (!confirmed) return;
            remove.mutate(typed, {
              onSuccess: () => {
                toast(t("booksCard.deleted"));
                onClose();
              },
            });
          }}
        >
          <Field id="delete-book-name" label={t("booksCard.deleteConfirm", { name: book.name })}>
            <TextInput id="delete-book-name" autoComplete="off" value={typed} onChange={(event) => setTyped(event.target.value)} />
          </Field>
          {remove.error && (
            <Notice tone="danger" title={t("booksCard.deleteFailed")}>
              {errorText(t, remove.error)}
            </Notice>
          )}
          <DialogFooter>
            <Button variant="outline" className="min-h-11" onClick={onClose}>
              {t("common.cancel")}
            </Button>
            <Button type="submit" variant="destructive" className="min-h-11" disabled={!confirmed}>
              {t("booksCard.deleteButton")}
            </Button>
          </DialogFooter>
        </form>
      </DialogContent>
    </Dialog>
  );
}

export function DemoBookCard() {
  const { t } = useTranslation();
  const { data: workspace } = useWorkspace();
  const active = useActiveBook();
  const toast = useToast();
  const create = useWorkspaceMutation((profile: string) => api.createDemo(profile));
  const remove = useWorkspaceMutation(() => api.removeDemo());
  const demoExists = (workspace?.books ?? []).some((book) => book.isSample);
  const failure = demoExists ? remove.error : create.error;
  return (
    <Card>
      <CardHeader>
        <CardTitle>{t("booksCard.demoTitle")}</CardTitle>
        <CardDescription>{t("booksCard.demoDescription")}</CardDescription>
      </CardHeader>
      <CardContent className="flex flex-col gap-2">
        <div>
          {/* The two buttons do opposite things in one place: each is a button of its own (a key apiece), and once
              it has done its work the focus goes to the content area, not to the other, which a second Enter would
              press at once. */}
          {demoExists ? (
            <Button
              key="remove"
              variant="outline"
              className="min-h-11"
              busy={remove.isPending}
              onClick={() =>
                remove.mutate(undefined, {
                  onSuccess: () => {
                    focusContentArea();
                    toast(t("booksCard.demoRemoved"));
                  },
                })
              }
            >
              {t("demo.remove")}
            </Button>
          ) : (
            <Button
              key="create"
              variant="outline"
              className="min-h-11"
              busy={create.isPending}
              onClick={() => create.mutate(active.profiles[0] ?? "personal", { onSuccess: focusContentArea })}
            >
              {t("booksCard.demoTry")}
            </Button>
          )}
        </div>
        <ErrorLine error={failure} />
      </CardContent>
    </Card>
  );
}
