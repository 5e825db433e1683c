// One toast at a time at the bottom centre, confirming a success; a new toast replaces the old and restarts the timer.
import { CircleCheck, X } from "lucide-react";
import { createContext, useCallback, useContext, useEffect, useRef, useState, type ReactNode } from "react";
import { Button } from "./Button";

export interface ToastAction {
  label: string;
  onAction: () => void;
}

interface ToastItem {
  id: number;
  message: string;
  action?: ToastAction;
}

export type ShowToast = (message: string, action?: ToastAction) => void;

export const TOAST_DURATION_MS = 8000;

const ToastContext = createContext<ShowToast | null>(null);

export function ToastProvider({ closeLabel, children }: { closeLabel: string; children: ReactNode }) {
  const [toast, setToast] = useState<ToastItem | null>(null);
  const nextId = useRef(1);

  const show = useCallback<ShowToast>((message, action) => {
    const id = nextId.current++;
    setToast({ id, message, action });
  }, []);

  useEffect(() => {
    if (!toast) return;
    // Keyed by the toast's id, so a replacing toast starts a timer of its own.
    const timer = window.setTimeout(() => setToast(null), TOAST_DURATION_MS);
    return () => window.clearTimeout(timer);
  }, [toast]);

  return (
    <ToastContext.Provider value={show}>
      {children}
      <div
        role="status"
        aria-live="polite"
        className="pointer-events-none fixed inset-x-0 bottom-6 z-[100] flex justify-center px-4 print:hidden"
      >
        {toast && (
          <div
            key={toast.id}
            className="pointer-events-auto flex max-w-xl items-center gap-3 rounded-lg border border-border bg-popover px-4 py-3 text-popover-foreground shadow-lg"
          >
            <CircleCheck aria-hidden="true" className="size-5 shrink-0 text-income" />
            <span className="flex-1">{toast.message}</span>
            {toast.action && (
              <Button
                variant="outline"
                size="sm"
                onClick={() => {
                  toast.action?.onAction();
                  setToast(null);
                }}
              >
                {toast.action.label}
              </Button>
            )}
            <Button variant="ghost" size="icon-sm" aria-label={closeLabel} onClick={() => setToast(null)}>
              <X aria-hidden="true" />
            </Button>
          </div>
        )}
      </div>
    </ToastContext.Provider>
  );
}

export function useToast(): ShowToast {
  const show = useContext(ToastContext);
  if (!show) throw new Error("useToast, ToastProvider içinde kullanılmalıdır");
  return show;
}
