// The "Defter" tab of the settings: this book's name, purposes, menu modules and VAT with its rates, then the books cards.
import { useMutation, useQuery, useQueryClient } from "@tanstack/react-query";
import { useState, type FormEvent } from "react";
import { useTranslation } from "react-i18next";
import { LoadingState } from "../../app/databaseWait";
import { ledgerApi, ledgerKeys } from "../../bridge/api_ledger_a";
import { ledgerApiB, type VatRateView } from "../../bridge/api_ledger_b";
import type { CommandErrorReply } from "../../bridge/errors";
import type { ModuleVisibility } from "../../bridge/shapes";
import { useActiveBook, useProfiles, useWorkspace, useWorkspaceMutation } from "../../app/hooks";
import { NAV_ENTRIES } from "../../app/navigation";
import { Button } from "../../components/Button";
import { Card, CardContent, CardDescription, CardHeader, CardTitle } from "../../components/Card";
import { Field } from "../../components/Field";
import { Fieldset } from "../../components/Fieldset";
import { TextInput } from "../../components/TextInput";
import { useToast } from "../../components/Toast";
import { ErrorLine } from "../shared/panelParts";
import { BooksCard, DemoBookCard } from "../all-books/BooksCard";
import { BOOK_NAME_MAX } from "../setup/BookSetupForm";

export function BookTab() {
  const { data: workspace } = useWorkspace();
  const book = workspace?.activeBook;
  // The settings page is also drawn on its own, before any workspace is known; the tab waits for the book.
  if (!book) return null;
  return (
    <div className="flex flex-col gap-6">
      {/* Keyed by the book, so that switching books starts the card from the new book's name and purposes. */}
      <ThisBookCard key={book.id} />
      <BooksCard />
      <DemoBookCard />
    </div>
  );
}

/** Whether the ticked purposes say something other than the book's own. */
export function profilesChanged(ticked: readonly string[], current: readonly string[]): boolean {
  return ticked.length !== current.length || ticked.some((id) => !current.includes(id));
}

function CheckRow({ label, checked, disabled, onChange }: { label: string; checked: boolean; disabled?: boolean; onChange: (checked: boolean) => void }) {
  return (
    <label className="flex min-h-11 cursor-pointer items-center gap-3">
      <input
        type="checkbox"
        className="size-5 accent-primary"
        checked={checked}
        disabled={disabled}
        onChange={(event) => onChange(event.target.checked)}
      />
      {label}
    </label>
  );
}

function moduleLabelKey(module: ModuleVisibility): string | null {
  return NAV_ENTRIES.find((entry) => entry.module === module.id)?.labelKey ?? null;
}

export function ThisBookCard() {
  const { t } = useTranslation();
  const book = useActiveBook();
  const { data: workspace } = useWorkspace();
  const profiles = useProfiles();
  const toast = useToast();
  const [name, setName] = useState(book.name);
  const [ticked, setTicked] = useState<string[]>(book.profiles);

  const rename = useWorkspaceMutation((text: string) => ledgerApiB.renameBook(book.id, text));
  const purposes = useWorkspaceMutation((ids: string[]) => ledgerApiB.changeProfiles(book.id, ids));
  const modules = useWorkspaceMutation((change: { module: string; visible: boolean }) =>
    ledgerApiB.setModuleVisible(book.id, change.module, change.visible),
  );
  const vat = useWorkspaceMutation((enabled: boolean) => ledgerApiB.setVatEnabled(book.id, enabled));

  const trimmed = name.trim();
  const canRename = !rename.isPending && trimmed !== "" && trimmed !== book.name;
  const canChangePurpose = !purposes.isPending && ticked.length > 0 && profilesChanged(ticked, book.profiles);

  const submitName = (event: FormEvent) => {
    event.preventDefault();
    if (!canRename) return;
    rename.mutate(name, { onSuccess: () => toast(t("bookTab.renamed")) });
  };

  return (
    <Card>
      <CardHeader>
        <CardTitle>{t("bookTab.title")}</CardTitle>
        <CardDescription>{t("bookTab.description")}</CardDescription>
      </CardHeader>
      <CardContent className="flex flex-col gap-8">
        <form className="flex flex-col gap-2" onSubmit={submitName} noValidate>
          <div className="flex flex-col gap-3 sm:flex-row sm:items-end">
            <div className="flex-1">
              <Field id="book-name" label={t("bookTab.name")}>
                <TextInput id="book-name" maxLength={BOOK_NAME_MAX} value={name} onChange={(event) => setName(event.target.value)} />
              </Field>
            </div>
            <Button type="submit" className="min-h-11" disabled={!canRename}>
              {t("common.save")}
            </Button>
          </div>
          <ErrorLine error={rename.error} />
        </form>

        <Fieldset legend={t("bookTab.purposeLegend")} legendClassName="mb-1 font-semibold" className="flex flex-col gap-3">
          <p className="text-muted-foreground">{t("bookTab.purposeText")}</p>
          <ErrorLine error={profiles.error} />
          <div className="grid grid-cols-1 gap-2 sm:grid-cols-2 lg:grid-cols-3">
            {(profiles.data ?? []).map((profile) => (
              <CheckRow
                key={profile.id}
                label={profile.label}
                checked={ticked.includes(profile.id)}
                onChange={(checked) =>
                  setTicked((list) => [...list.filter((id) => id !== profile.id), ...(checked ? [profile.id] : [])])
                }
              />
            ))}
          </div>
          <div>
            <Button
              variant="outline"
              className="min-h-11"
              disabled={!canChangePurpose}
              onClick={() => purposes.mutate(ticked, { onSuccess: () => toast(t("bookTab.purposeChanged")) })}
            >
              {t("bookTab.changePurpose")}
            </Button>
          </div>
          <ErrorLine error={purposes.error} />
        </Fieldset>

        <Fieldset legend={t("bookTab.menuLegend")} legendClassName="mb-1 font-semibold" className="flex flex-col gap-3">
          <p className="text-muted-foreground">{t("bookTab.menuText")}</p>
          <div className="grid grid-cols-1 gap-2 sm:grid-cols-2 lg:grid-cols-3">
            {(workspace?.modules ?? []).map((module) => {
              const labelKey = moduleLabelKey(module);
              return (
                <CheckRow
                  key={module.id}
                  label={labelKey ? t(labelKey) : module.id}
                  checked={module.visible}
                  disabled={modules.isPending}
                  onChange={(visible) => modules.mutate({ module: module.id, visible })}
                />
              );
            })}
          </div>
          <ErrorLine error={modules.error} />
        </Fieldset>

        <Fieldset legend={t("bookTab.vatLegend")} legendClassName="mb-1 font-semibold" className="flex flex-col gap-3">
          <p className="text-muted-foreground">{t("bookTab.vatText")}</p>
          <CheckRow label={t("bookTab.vatToggle")} checked={book.vatEnabled} disabled={vat.isPending} onChange={(enabled) => vat.mutate(enabled)} />
          <ErrorLine error={vat.error} />
          {book.vatEnabled && <VatRatesEditor bookId={book.id} />}
        </Fieldset>
      </CardContent>
    </Card>
  );
}

export function VatRatesEditor({ bookId }: { bookId: number }) {
  const { t } = useTranslation();
  const client = useQueryClient();
  const toast = useToast();
  const [text, setText] = useState("");
  const [failure, setFailure] = useState<CommandErrorReply | null>(null);
  const key = ledgerKeys.vatRates(bookId);
  const rates = useQuery<VatRateView[], CommandErrorReply>({ queryKey: key, queryFn: () => ledgerApi.listVatRates(bookId) });

  const add = useMutation<VatRateView[], CommandErrorReply, string>({
    mutationFn: (percent) => ledgerApiB.addVatRate(bookId, percent),
    onMutate: () => setFailure(null),
    onError: setFailure,
    onSuccess: (list) => {
      client.setQueryData(key, list);
      setText("");
      toast(t("bookTab.rateAdded"));
    },
  });
  const remove = useMutation<VatRateView[], CommandErrorReply, string>({
    mutationFn: (percent) => ledgerApiB.removeVatRate(bookId, percent),
    onMutate: () => setFailure(null),
    onError: setFailure,
    onSuccess: (list) => {
      client.setQueryData(key, list);
      toast(t("bookTab.rateRemoved"));
    },
  });

  const trimmed = text.trim();
  const submit = (event: FormEvent) => {
    event.preventDefault();
    if (trimmed === "" || add.isPending) return;
    add.mutate(trimmed);
  };

  return (
    <div className="flex flex-col gap-3 rounded-lg border border-border p-4">
      <p className="font-medium">{t("bookTab.vatRatesTitle")}</p>
      <p className="text-muted-foreground">{t("bookTab.vatRatesText")}</p>
      {rates.isLoading && <LoadingState />}
      {rates.data && (
        <ul aria-label={t("bookTab.vatRatesList")} className="flex flex-wrap gap-2">
          {rates.data.map((rate) => (
            <li key={rate.percent} className="flex items-center gap-1 rounded-full border border-border px-3 py-1">
              <span className="tabular">{t("bookTab.vatChip", { rate: rate.percent })}</span>
              {rate.custom && (
                <Button
                  variant="ghost"
                  size="xs"
                  aria-label={t("bookTab.removeRateOf", { rate: rate.percent })}
                  disabled={remove.isPending}
                  onClick={() => remove.mutate(rate.percent)}
                >
                  {t("common.remove")}
                </Button>
              )}
            </li>
          ))}
        </ul>
      )}
      <form className="flex flex-col gap-3 sm:flex-row sm:items-end" onSubmit={submit} noValidate>
        <div className="sm:w-48">
          <Field id="vat-new-rate" label={t("bookTab.newRate")}>
            <TextInput
              id="vat-new-rate"
              inputMode="decimal"
              autoComplete="off"
              maxLength={6}
              value={text}
              onChange={(event) => setText(event.target.value)}
            />
          </Field>
        </div>
        <Button type="submit" variant="outline" className="min-h-11" disabled={trimmed === "" || add.isPending}>
          {t("bookTab.addRate")}
        </Button>
      </form>
      <ErrorLine error={failure ?? rates.error} />
    </div>
  );
}
