// The form that opens a book: the purpose cards, the book's name and, for further books, an optional currency.
import {
  Beef,
  BriefcaseBusiness,
  Hammer,
  ShoppingCart,
  SlidersHorizontal,
  Sprout,
  Store,
  User,
  Users,
  type LucideIcon,
} from "lucide-react";
import { useState, type FormEvent, type ReactNode } from "react";
import { useTranslation } from "react-i18next";
import type { CommandErrorReply } from "../../bridge/errors";
import { useCurrencies, useProfiles } from "../../app/hooks";
import { Button } from "../../components/Button";
import { coveringInput } from "../../components/ChoiceGroup";
import { cn } from "../../components/cn";
import { Field } from "../../components/Field";
import { Fieldset } from "../../components/Fieldset";
import { MessageSlot } from "../../components/MessageSlot";
import { Notice } from "../../components/Notice";
import { SelectBox } from "../../components/SelectBox";
import { TextInput } from "../../components/TextInput";
import { errorText } from "../../i18n/errorText";

const PROFILE_ICONS: Record<string, LucideIcon> = {
  personal: User,
  family: Users,
  farmer: Sprout,
  livestock: Beef,
  tradesman: Store,
  business: BriefcaseBusiness,
  ecommerce: ShoppingCart,
  freelancer: Hammer,
  custom: SlidersHorizontal,
};

export function profileIcon(id: string): LucideIcon {
  return PROFILE_ICONS[id] ?? SlidersHorizontal;
}

export interface BookSetupFormProps {
  submitLabel: string;
  pending: boolean;
  error: CommandErrorReply | null;
  onSubmit: (profile: string, name: string, currency: string | null) => void;
  secondary?: (profile: string | null) => ReactNode;
  withCurrency?: boolean;
}

export const BOOK_NAME_MAX = 60;

export function BookSetupForm({ submitLabel, pending, error, onSubmit, secondary, withCurrency = false }: BookSetupFormProps) {
  const { t } = useTranslation();
  const profiles = useProfiles();
  const currencies = useCurrencies(withCurrency);
  const [profile, setProfile] = useState<string | null>(null);
  const [name, setName] = useState("");
  const [nameTyped, setNameTyped] = useState(false);
  const [currency, setCurrency] = useState<string | null>(null);
  const [attempted, setAttempted] = useState(false);

  if (profiles.error) {
    return (
      <Notice
        tone="danger"
        title={t("setup.profilesFailed")}
        action={
          <Button className="min-h-11" onClick={() => void profiles.refetch()}>
            {t("common.retry")}
          </Button>
        }
      >
        {errorText(t, profiles.error)}
      </Notice>
    );
  }
  if (!profiles.data) {
    return (
      <p role="status" className="text-muted-foreground">
        {t("common.loading")}
      </p>
    );
  }

  const options = profiles.data;
  const purposeMissing = attempted && profile === null;
  const nameMissing = attempted && profile !== null && name.trim() === "";
  const currencyOptions = withCurrency ? (currencies.data ?? []) : [];

  const choose = (id: string) => {
    setProfile(id);
    if (!nameTyped) {
      const suggested = options.find((option) => option.id === id)?.suggestedBookName;
      if (suggested !== undefined) setName(suggested);
    }
  };

  const submit = (event: FormEvent) => {
    event.preventDefault();
    setAttempted(true);
    if (profile === null || name.trim() === "") return;
    onSubmit(profile, name, withCurrency ? currency : null);
  };

  return (
    <form className="flex flex-col gap-6" onSubmit={submit} noValidate>
      <Fieldset legend={t("setup.purposeQuestion")} legendClassName="mb-3 text-lg font-semibold" className="flex flex-col gap-3">
        {/* Columns follow the form's own width: the same form fills the setup screen and the new-book dialog. */}
        <div className="@container">
          <div className="grid grid-cols-1 gap-3 @md:grid-cols-2 @2xl:grid-cols-3">
            {options.map((option) => {
              const Icon = profileIcon(option.id);
              const chosen = option.id === profile;
              return (
                <label
                  key={option.id}
                  className={cn(
                    "relative flex cursor-pointer gap-3 rounded-xl border p-4 transition-colors has-[:focus-visible]:ring-[3px] has-[:focus-visible]:ring-ring/60",
                    chosen ? "border-primary bg-accent text-accent-foreground" : "border-border bg-card hover:bg-accent/50",
                  )}
                >
                  <input
                    type="radio"
                    name="setup-profile"
                    className={coveringInput}
                    value={option.id}
                    checked={chosen}
                    onChange={() => choose(option.id)}
                  />
                  <Icon aria-hidden="true" className="mt-0.5 size-6 shrink-0 text-primary" />
                  <span className="flex min-w-0 flex-col gap-1 break-words">
                    <span className="font-semibold">{option.label}</span>
                    <span className="text-sm text-muted-foreground [@media(max-height:36rem)]:hidden">{option.description}</span>
                  </span>
                </label>
              );
            })}
          </div>
        </div>
        <MessageSlot reserve={[t("setup.purposeRequired")]}>
          {purposeMissing && (
            <p role="alert" className="text-sm font-medium text-destructive">
              {t("setup.purposeRequired")}
            </p>
          )}
        </MessageSlot>
      </Fieldset>

      {withCurrency && currencyOptions.length > 0 && (
        <Field id="setup-currency" label={t("setup.currencyLabel")} marker={t("common.optional")} hint={t("setup.currencyHint")}>
          <SelectBox
            id="setup-currency"
            // The first currency is shown until one is picked, but nothing is sent before that.
            value={currency ?? currencyOptions[0].code}
            onChange={(value) => setCurrency(value)}
            options={currencyOptions.map((option) => ({ value: option.code, label: `${option.name} (${option.symbol})` }))}
          />
        </Field>
      )}

      <div className="flex flex-col gap-3 lg:flex-row lg:items-start">
        <div className="flex-1">
          <Field
            id="setup-name"
            label={t("setup.nameLabel")}
            hint={t("setup.nameHint")}
            error={nameMissing ? t("errors.name_required") : undefined} reserve={[t("errors.name_required")]}
          >
            <TextInput
              id="setup-name"
              maxLength={BOOK_NAME_MAX}
              value={name}
              aria-invalid={nameMissing || undefined}
              aria-describedby={nameMissing ? "setup-name-error" : "setup-name-hint"}
              onChange={(event) => {
                setName(event.target.value);
                setNameTyped(true);
              }}
            />
          </Field>
        </div>
        <div className="flex flex-col gap-2 sm:flex-row lg:pt-8">
          <Button type="submit" className="min-h-11 px-6" disabled={pending}>
            {submitLabel}
          </Button>
          {secondary?.(profile)}
        </div>
      </div>

      {error && (
        <Notice tone="danger" title={t("setup.createFailed")}>
          {errorText(t, error)}
        </Notice>
      )}
    </form>
  );
}
