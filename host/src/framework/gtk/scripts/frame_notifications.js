// Runs in every frame, the top document's included, so that what a document reads and is answered
// about notifications is what the window decided for it.
// - A frame whose origin differs from the top document's may never show notifications: the engine
//   refuses its requests and its notifications. Yet the engine reads such a frame's
//   Notification.permission as "default" and answers its navigator.permissions query for the top
//   document's origin. Here both say what holds for the frame. Can go once the engine answers a frame
//   for its own origin.
// - The engine answers Notification.requestPermission() made without the learner's action "denied",
//   even for an origin the window has already allowed (the service's pages, asking as they load). A
//   document whose permission is already decided gets that decision, as a browser answers it; one whose
//   origin the window has not decided yet is asked as before. Can go once the engine answers a decided
//   origin without a gesture.
(() => {
  const denied = 'denied';
  let crossOriginFrame = false;
  if (window !== window.top) {
    try {
      crossOriginFrame = window.top.location.origin !== window.location.origin;
    } catch (crossOrigin) {
      // Reading another origin's location throws: this frame is not the top document's origin.
      crossOriginFrame = true;
    }
  }
  if (crossOriginFrame && typeof Notification === 'function') {
    Object.defineProperty(Notification, 'permission', { get: () => denied, configurable: true });
  }
  if (crossOriginFrame && typeof Permissions === 'function' && typeof Permissions.prototype.query === 'function') {
    const query = Permissions.prototype.query;
    Object.defineProperty(Permissions.prototype, 'query', {
      configurable: true,
      writable: true,
      value: function (descriptor) {
        const answer = query.apply(this, arguments);
        if (!descriptor || descriptor.name !== 'notifications') return answer;
        return answer.then((status) => {
          Object.defineProperty(status, 'state', { get: () => denied, configurable: true });
          return status;
        });
      },
    });
  }
  if (typeof Notification === 'function' && typeof Notification.requestPermission === 'function') {
    const request = Notification.requestPermission;
    Object.defineProperty(Notification, 'requestPermission', {
      configurable: true,
      writable: true,
      value: function requestPermission(callback) {
        const decided = Notification.permission;
        if (decided !== 'granted' && decided !== denied) return request.apply(this, arguments);
        const answer = Promise.resolve(decided);
        if (typeof callback === 'function') answer.then(callback);
        return answer;
      },
    });
  }
})();
