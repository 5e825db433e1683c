// The one way an error record becomes a sentence: looked up by its message key, falling back to the unexpected text.
import type { TFunction } from "i18next";
import type { CommandErrorReply } from "../bridge/errors";
import { normaliseRejection } from "../bridge/errors";

export function errorText(t: TFunction, error: unknown): string {
  const record: CommandErrorReply = normaliseRejection(error);
  // Only a message key that names a text of the errors section counts; any other key would show a foreign text.
  const key = record.messageKey.startsWith("errors.") && t(record.messageKey, { returnObjects: true });
  const known = typeof key === "string" && key !== record.messageKey;
  return t(known ? record.messageKey : "errors.unexpected", { ...record.params });
}

/** A failure code stored by the system (not an error record), shown with its text or that of the given fallback. */
export function storedCodeText(t: TFunction, code: string | null | undefined, fallbackCode: string): string {
  if (code) {
    const key = `errors.${code}`;
    const text = t(key);
    if (text !== key) return text;
  }
  return t(`errors.${fallbackCode}`);
}
